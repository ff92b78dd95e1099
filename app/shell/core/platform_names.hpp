#pragma once

namespace tavro::shell {

// The operating system and processor as the page script and the update service name them.
inline constexpr const char* kPlatformTarget = "linux";
#if defined(__x86_64__)
inline constexpr const char* kPlatformArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr const char* kPlatformArch = "aarch64";
#else
inline constexpr const char* kPlatformArch = "unknown";
#endif

}  // namespace tavro::shell
