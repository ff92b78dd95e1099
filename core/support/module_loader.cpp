#include "core/support/module_loader.hpp"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <system_error>

namespace tavro {
namespace {

// A module that is not there, or one that is there but cannot be used (damaged, another build's).
std::string module_failure(const std::filesystem::path& path) {
  const char* reason = dlerror();
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return "Módulo em falta: " + path.string();
  return "Módulo inválido: " + path.string() + (reason ? std::string(" (") + reason + ")" : std::string());
}

}  // namespace

Result<std::filesystem::path, std::string> module_path(const std::string& file_name) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !executable.is_absolute())
    return fail("Módulo em falta: " + file_name + " (pasta do programa desconhecida)");
  return (executable.parent_path() / kModuleFolder / file_name).lexically_normal();
}

Result<void*, std::string> module_symbol(const std::string& file_name, const char* symbol) {
  // Handles by file name; a module is never closed, since its code may still be on a stack.
  static std::mutex mutex;
  static std::map<std::string, void*> opened;
  auto path = module_path(file_name);
  if (!path) return fail(std::move(path).error());

  std::lock_guard lock(mutex);
  void*& handle = opened[file_name];
  if (handle == nullptr) {
    handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return fail(module_failure(*path));
  }
  dlerror();
  void* address = dlsym(handle, symbol);
  if (address == nullptr) return fail(module_failure(*path));
  return address;
}

}  // namespace tavro
