#pragma once

namespace tavro::shell {

// The whole start of the desktop application; answers the process status when the last window closed.
int run();

}  // namespace tavro::shell
