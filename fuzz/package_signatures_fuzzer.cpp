// Signature verification of a DWFx package given as its list of entries, zipped here into a file; the
// same bytes also go through the reader of the mobile-key service's answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/harness/entry_list.hpp"
#include "fuzz/harness/scratch_file.hpp"
#include "sign/cmd_sign/cmd_client.hpp"
#include "sign/verify/verify_package.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No system roots: loading them on every run would be most of the work, and trust is not fuzzed.
  static const auto trust = tavro::sign::TrustAnchors::load(std::nullopt, false);
  const auto archive = tavro::fuzz::zip_entry_list(tavro::fuzz::parse_entry_list({data, size}));
  const auto path = tavro::fuzz::write_scratch_file(archive.data(), archive.size(), "dwfx");
  (void)tavro::sign::verify_package_signatures(path, trust);

  const auto answer = tavro::sign::read_cmd_answer(std::string_view(reinterpret_cast<const char*>(data), size));
  if (answer) {
    for (const char* name : {"faultstring", "return", "Signature"}) (void)answer->element_text(name);
  }
  return 0;
}
