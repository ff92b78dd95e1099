#pragma once

#include <string>

namespace tavro::shell {

// A path of a dropped or chosen file that the page can hand back to the back-end: the path itself when
// it is valid UTF-8 (JSON text carries nothing else); otherwise a link to it whose name is made valid,
// in a folder of the temporary folder that only this user can enter. Empty when no link can be made.
std::string openable_path(const std::string& path);

}  // namespace tavro::shell
