#include "app/signing/unsigned_package.hpp"

#include "converter/write_dwfx.hpp"
#include "sign/utc_timestamp.hpp"

namespace tavro::app {

Result<UnsignedPackage, std::string> prepare_unsigned_package(const Document& document,
                                                              const std::filesystem::path& output,
                                                              const std::optional<std::string>& reason) {
  TemporaryFile file = TemporaryFile::beside(output);
  if (auto written = converter::write_dwfx(document, file.path()); !written)
    return fail("Erro ao guardar DWFx: " + written.error());
  std::string signing_time = sign::current_utc_timestamp();
  auto prepared = sign::prepare_signature(file.path(), signing_time, reason);
  if (!prepared) return fail(prepared.error().message());
  return UnsignedPackage{std::move(file), std::move(signing_time), std::move(prepared).value()};
}

}  // namespace tavro::app
