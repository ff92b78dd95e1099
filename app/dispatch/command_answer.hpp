#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/shared_bytes.hpp"
#include "core/support/byte_pieces.hpp"
#include "core/support/json.hpp"
#include "core/support/result.hpp"

namespace tavro::app {

// Immutable bytes an answer shares with whoever else holds them (a cache, a document), never copied.
using AnswerBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
// The same, kept as the pieces they were made in (a sheet's geomBin), sent one after another.
using AnswerPieces = std::shared_ptr<const BytePieces>;

// Writes a large JSON value as its host passes it on, handing it to piece in order, never held whole.
using JsonPieces = std::function<void(const std::function<void(std::string_view)>& piece)>;

// What a command answers: a JSON value, raw bytes (a font), raw bytes in pieces (page geometry) or an
// error text.
struct CommandAnswer {
  enum class Kind { Json, Bytes, Pieces, Error };
  Kind kind = Kind::Json;
  std::string json = "null";  // Kind::Json: the serialized value, unless written in pieces
  AnswerBytes bytes;          // Kind::Bytes: never null
  std::string error;          // Kind::Error: the Portuguese message
  JsonPieces json_pieces;     // Kind::Json: when set, writes the value in place of json, once
  AnswerPieces pieces;        // Kind::Pieces: never null

  static CommandAnswer of_json(std::string text) { return {Kind::Json, std::move(text), {}, {}, {}, {}}; }
  // Only for a call whose host takes answers in pieces (Reply::in_pieces).
  static CommandAnswer of_json_pieces(JsonPieces pieces) { return {Kind::Json, {}, {}, {}, std::move(pieces), {}}; }
  static CommandAnswer of_bytes(AnswerBytes data) { return {Kind::Bytes, {}, std::move(data), {}, {}, {}}; }
  static CommandAnswer of_pieces(AnswerPieces data) { return {Kind::Pieces, {}, {}, {}, {}, std::move(data)}; }
  static CommandAnswer of_bytes(std::vector<std::uint8_t> data) {
    return of_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(data)));
  }
  // Keeps the shared buffer alive through the answer and points into it.
  static CommandAnswer of_bytes(const SharedBytes& data) {
    auto owner = std::make_shared<const SharedBytes>(data);
    return of_bytes(AnswerBytes(owner, &owner->vector()));
  }
  static CommandAnswer of_error(std::string text) { return {Kind::Error, {}, {}, std::move(text), {}, {}}; }
};

// Called exactly once per accepted call, on a worker thread.
using AnswerHandler = std::function<void(CommandAnswer)>;

// What the desktop shell lends the commands; empty members mean a headless host.
struct ShellHooks {
  // Opens a further viewer window; the error is the shell's own text.
  std::function<Result<Unit, std::string>()> open_new_window;
  // Opens a print file with the system's default application for PDF files.
  std::function<Result<Unit, std::string>(const std::string& path)> open_print_file;
  // Sends an event to every window.
  std::function<void(const std::string& event, const Json& payload)> emit_event;
};

}  // namespace tavro::app
