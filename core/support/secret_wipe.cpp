/*
 * Overwrites strings in place, walking JSON with an explicit stack so that deep nesting adds no
 * recursion.
 */
#include "core/support/secret_wipe.hpp"

#include <string.h>

#include <vector>

namespace tavro {

void wipe(std::string& text) {
  // Comes before clear(), after which size() is zero and nothing would be overwritten.
  explicit_bzero(text.data(), text.size());
  text.clear();
}

void wipe_texts(Json& value) {
  std::vector<Json*> pending{&value};
  while (!pending.empty()) {
    Json* node = pending.back();
    pending.pop_back();
    if (node->is_string()) {
      wipe(node->get_ref<std::string&>());
    } else if (node->is_structured()) {
      for (auto& child : *node) pending.push_back(&child);
    }
  }
}

}  // namespace tavro
