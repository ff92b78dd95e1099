#include "core/model/page_source.hpp"

#include <exception>

namespace tavro {

const Result<SheetContent, std::string>& PageSource::content() const {
  std::call_once(built_, [this] {
    try {
      content_.emplace(build_());
    } catch (const std::exception& error) {
      content_.emplace(fail(std::string(error.what())));
    }
    build_ = nullptr;  // what the build held (the reader's state) is not needed again
  });
  return *content_;
}

}  // namespace tavro
