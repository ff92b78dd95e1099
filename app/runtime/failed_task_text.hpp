#pragma once

#include <string>
#include <string_view>

namespace tavro::app {

// The kinds of heavy work that commands hand to the blocking pool; each has its own failure text.
enum class BlockingJob { Geometry, Export, Print, Write, Signature, Other };

// The command's answer when its blocking task failed, e.g. "Erro na thread de geometria: {description}".
std::string failed_task_text(BlockingJob job, std::string_view description);

}  // namespace tavro::app
