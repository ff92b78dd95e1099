#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/dispatcher.hpp"

namespace tavro::app::testing {

// Dispatches one call and waits for its answer; absent when the dispatcher declined the name.
inline std::optional<CommandAnswer> call(Dispatcher& dispatcher, std::string_view name, std::string_view args) {
  auto answer = std::make_shared<std::promise<CommandAnswer>>();
  auto future = answer->get_future();
  if (!dispatcher.dispatch(name, args, [answer](CommandAnswer a) { answer->set_value(std::move(a)); })) {
    return std::nullopt;
  }
  return future.get();
}

}  // namespace tavro::app::testing
