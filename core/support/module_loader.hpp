#pragma once

#include <filesystem>
#include <string>

#include "core/support/result.hpp"

namespace tavro {

// Code that only some commands need (raster export, network clients) lives in shared modules that are
// opened on first use, so that a process starts with the libraries of viewing alone. Modules sit in
// this folder, relative to the folder of the running executable (bin/ and app/ in a build tree, bin/
// once installed); the executable's folder comes from /proc/self/exe, never from the working folder
// or a library search path.
inline constexpr const char* kModuleFolder = "../lib/tavro2d";

// <folder of the executable>/kModuleFolder/file_name.
Result<std::filesystem::path, std::string> module_path(const std::string& file_name);

// The address of symbol in module file_name, opening the module the first time (it stays open until
// the process ends). Fails with a Portuguese text naming the module.
Result<void*, std::string> module_symbol(const std::string& file_name, const char* symbol);

// A module's table of entry points: the copy linked into the program when it carries one (tests and
// fuzz targets link the module's code directly, and declare linked_entry weak), else the module's.
template <typename Table>
Result<const Table*, std::string> module_table(const Table* (*linked_entry)(), const std::string& file_name,
                                               const char* entry_symbol) {
  if (linked_entry != nullptr) return linked_entry();
  auto address = module_symbol(file_name, entry_symbol);
  if (!address) return fail(std::move(address).error());
  return reinterpret_cast<const Table* (*)()>(*address)();
}

}  // namespace tavro
