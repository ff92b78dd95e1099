#pragma once

#include "app/dispatch/command_answer.hpp"
#include "core/support/json.hpp"

namespace tavro::app {

// A JSON result as the command's answer.
template <typename J>
CommandAnswer json_answer(const J& value) {
  return CommandAnswer::of_json(dump_json(value));
}

}  // namespace tavro::app
