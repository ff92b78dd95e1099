#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/document.hpp"
#include "pdf-reader/pdf_file.hpp"
#include "pdf-reader/pdf_read_error.hpp"
#include "tools/fixtures/pdf_file_builder.hpp"

namespace tavro::pdf_reader::testing {

// A loaded file together with the bytes it reads from.
struct LoadedPdf {
  std::unique_ptr<std::vector<std::uint8_t>> bytes;
  std::unique_ptr<PdfFile> file;

  // The value under key of the dictionary that is object number.
  PdfObject value(int number, const char* key = "/V") const;
};

LoadedPdf load_pdf(std::vector<std::uint8_t> bytes);
// Objects 1, 2, ... with these bodies, the trailer's Root pointing at object 1.
LoadedPdf load_objects(const std::vector<std::string>& bodies);

// The display text of read_pdf's error, or "ok" when it gave a document.
std::string read_error_text(const std::vector<std::uint8_t>& bytes);
Document read_document(const std::vector<std::uint8_t>& bytes, const std::string& title = "Planta");

// The layer key of each primitive (of a clip group's first child), "" for none, in order.
std::vector<std::string> layer_keys(const std::vector<Primitive>& primitives);

// Rewrites a file through qpdf's writer: with object and cross-reference streams, and encrypted
// (AES-256) with the given user password when encrypt is set.
struct QpdfRewrite {
  bool object_streams = false;
  bool encrypt = false;
  std::string user_password = {};
};
std::vector<std::uint8_t> rewrite_with_qpdf(const std::vector<std::uint8_t>& bytes, const QpdfRewrite& how);

// A PNG read back by libpng: its colour type from the header and its samples in that type.
struct PngPixels {
  std::uint32_t width = 0, height = 0;
  int colour_type = -1;
  std::vector<std::uint8_t> samples;
};
PngPixels read_png(const std::vector<std::uint8_t>& png);

// Whether the font program passes the OpenType sanitizer browsers load web fonts through
// (ots-sanitize, which must be installed); the font's name says which one failed.
::testing::AssertionResult font_sanitizes(const std::vector<std::uint8_t>& program, const std::string& name);

}  // namespace tavro::pdf_reader::testing
