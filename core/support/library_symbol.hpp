#pragma once

#include <dlfcn.h>

namespace tavro {

// Sets function to the library's symbol of that name; false when the library lacks it.
template <typename Function>
bool bind_symbol(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace tavro
