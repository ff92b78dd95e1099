#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::pdf {

// The pieces, one after the other, as one zlib stream (the form of FlateDecode); nothing when zlib
// runs out of memory.
std::optional<std::string> flate_compress(std::initializer_list<std::string_view> pieces);

// A zlib stream fed piece by piece, for data too large to hold whole before compressing it.
class FlateStream {
 public:
  FlateStream();
  ~FlateStream();
  FlateStream(const FlateStream&) = delete;
  FlateStream& operator=(const FlateStream&) = delete;

  // False once zlib has failed (out of memory); later pieces are then ignored.
  bool append(std::string_view piece);
  // The whole compressed stream; nothing when zlib failed at any point.
  std::optional<std::string> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavro::pdf
