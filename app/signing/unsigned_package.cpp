/*
 * Writes the document to a temporary sibling of the output, then prepares a signature over that
 * file; the first step that fails ends the call with its message.
 */
#include "app/signing/unsigned_package.hpp"

#include "converter/write_dwfx.hpp"

namespace tavro::app {

Result<UnsignedPackage, std::string> prepare_unsigned_package(const sign::SignModule& library, const Document& document,
                                                              const std::filesystem::path& output,
                                                              const std::optional<std::string>& reason) {
  // Every early return below destroys this owner, which removes a partly written package.
  TemporaryFile file = TemporaryFile::beside(output);
  if (auto written = converter::write_dwfx(document, file.path()); !written)
    return fail("Erro ao guardar DWFx: " + written.error());
  std::string signing_time = library.utc_timestamp();
  auto prepared = library.prepare(file.path(), signing_time, reason);
  if (!prepared) return fail(prepared.error().message());
  // Moving file into the result keeps the package on disk after this call.
  return UnsignedPackage{std::move(file), std::move(signing_time), std::move(prepared).value()};
}

}  // namespace tavro::app
