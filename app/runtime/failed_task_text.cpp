/*
 * Puts a fixed prefix chosen by the kind of job before the description, which is passed on
 * unchanged.
 */
#include "app/runtime/failed_task_text.hpp"

namespace tavro::app {

std::string failed_task_text(BlockingJob job, std::string_view description) {
  std::string_view prefix;
  // Without a default, compilers can warn about a newly added kind; a value outside the
  // enumerators leaves the prefix empty.
  switch (job) {
    case BlockingJob::Geometry: prefix = "Erro na thread de geometria: "; break;
    case BlockingJob::Export: prefix = "Erro na thread de exportação: "; break;
    case BlockingJob::Print: prefix = "Erro na thread de impressão: "; break;
    case BlockingJob::Write: prefix = "Erro na thread de escrita: "; break;
    case BlockingJob::Signature: prefix = "Erro na thread de assinatura: "; break;
    case BlockingJob::Other: prefix = "Erro na thread: "; break;
  }
  std::string text(prefix);
  text += description;
  return text;
}

}  // namespace tavro::app
