#pragma once

#include <string>

#include "core/support/json.hpp"

namespace tavro {

// Overwrites the text's bytes (in a way the compiler keeps) and empties it: for copies of PINs and codes.
void wipe(std::string& text);

// Wipes every text held in the JSON value, keys left alone.
void wipe_texts(Json& value);

}  // namespace tavro
