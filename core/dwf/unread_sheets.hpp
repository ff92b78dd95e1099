#pragma once

// Sheets of a DWF package measured at open and decoded from the package on first use.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/dwf/manifest.hpp"
#include "core/dwf/w2d.hpp"
#include "core/model/content_budget.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/support/result.hpp"
#include "core/zip/zip_archive.hpp"

namespace tavro::dwf {

// The open package, from which unread sheets decode their entries. Its archive is used by one thread
// at a time; a sheet decodes each piece it is handed with the lock released, so that several sheets
// decode at once.
struct PackageEntries {
  explicit PackageEntries(ZipArchive zip) : archive(std::move(zip)) {}
  ZipArchive archive;
  std::mutex mutex;
};

// The W2D stream of entry href, read in pieces from archive, which must outlive it; the entry is
// looked up once, here.
W2dPieces w2d_entry(ZipArchive& archive, const std::string& href);
// The same from package's archive, taking its lock for each use of the archive and handing the pieces
// on without it.
W2dPieces w2d_entry(PackageEntries& package, const std::string& href);

// The sheet of the W2D stream of entry href. Without later it is decoded now; with it only measured
// now, its content decoded from later's archive on first use with what budget had left, so that it
// stops where a decoding now would have.
Result<Page, CoreError> w2d_sheet(const W2dPieces& stream, const std::string& href,
                                  const std::string& name, ContentBudget& budget,
                                  const std::shared_ptr<PackageEntries>& later);

// An unread sheet of a section takes the section's properties and the images it was given with its
// entry's content, as a sheet read at open has them.
void add_section_to_content(const ManifestSection& section, Page& sheet);

}  // namespace tavro::dwf
