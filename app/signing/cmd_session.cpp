/*
 * Sweeps the session map once, moving each expired session into the returned vector, so the caller
 * decides when the last references held here are dropped.
 */
#include "app/signing/cmd_session.hpp"

namespace tavro::app {

std::vector<std::shared_ptr<CmdSession>> take_expired_sessions(CmdSessionMap& sessions,
                                                                std::chrono::steady_clock::time_point now) {
  std::vector<std::shared_ptr<CmdSession>> expired;
  for (auto it = sessions.begin(); it != sessions.end();) {
    // Strictly greater: a session exactly 10 minutes old stays.
    if (now - it->second->started > kCmdSessionLifetime) {
      expired.push_back(std::move(it->second));
      it = sessions.erase(it);
    } else {
      ++it;
    }
  }
  return expired;
}

}  // namespace tavro::app
