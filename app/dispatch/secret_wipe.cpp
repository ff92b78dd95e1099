/*
 * Overwrites text before letting go of it, walking JSON with an explicit stack so deep nesting
 * cannot exhaust the call stack.
 */
#include "app/dispatch/secret_wipe.hpp"

#include <openssl/crypto.h>

#include <vector>

namespace tavro::app {

void wipe(std::string& text) {
  // Must come before clear, which sets the size to 0.
  OPENSSL_cleanse(text.data(), text.size());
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

}  // namespace tavro::app
