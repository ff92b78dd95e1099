#include "sign/verify/verify_package.hpp"

#include <fstream>

#include "core/dwfx/package_names.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/utf.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/verify/package_inventory.hpp"
#include "sign/verify/verify_signature.hpp"

namespace tavro::sign {
namespace {

// Parts of the package by their OPC part names.
class ArchiveParts : public PackagePartSource {
 public:
  ArchiveParts(ZipArchive& archive, const PackageInventory& inventory) : archive_(archive), inventory_(inventory) {}

  std::optional<std::vector<std::uint8_t>> read(std::string_view part_name) override {
    const auto index = inventory_.entry_of(part_name);
    if (!index) return std::nullopt;
    auto bytes = archive_.read(*index, kMaxPackageXmlBytes);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
  }

  std::optional<std::vector<std::uint8_t>> digest(std::string_view part_name, DigestAlgorithm algorithm) override {
    const auto index = inventory_.entry_of(part_name);
    if (!index) return std::nullopt;
    StreamDigest digest(algorithm);
    const auto streamed = archive_.stream(*index, ZipLimits::kDefaultEntryCap,
                                          [&](std::span<const std::uint8_t> piece) { digest.update(piece); });
    if (!streamed) return std::nullopt;
    return digest.finish();
  }

  std::optional<std::string> content_type(std::string_view part_name) override {
    return inventory_.content_type(part_name);
  }

  std::vector<std::string> parts_to_cover() override { return inventory_.parts_to_cover(); }

 private:
  ZipArchive& archive_;
  const PackageInventory& inventory_;
};

std::optional<std::vector<std::uint8_t>> package_certificate(ZipArchive& archive, const PackageInventory& inventory,
                                                             const std::string& signature_part) {
  const auto part = inventory.certificate_part_of(signature_part);
  const auto index = part ? archive.find(*part) : std::nullopt;
  if (!index) return std::nullopt;
  auto bytes = archive.read(*index, kMaxSignaturePartBytes);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

SignatureVerification unreadable(const std::string& file_name, const std::string& reason) {
  SignatureVerification result;
  result.signature_id = file_name;
  result.status = VerificationStatus::indeterminate("Parte de assinatura ilegível: " + reason);
  return result;
}

}  // namespace

Result<std::vector<SignatureVerification>, SignError> verify_package_signatures(const std::filesystem::path& path,
                                                                               const TrustAnchors& trust) {
  if (!std::ifstream(path, std::ios::binary))
    return fail(SignError::io(std::make_error_code(std::errc::no_such_file_or_directory)));
  auto archive = ZipArchive::open_file(path);
  if (!archive) return fail(SignError::zip(archive.error().detail()));
  const PackageInventory inventory(*archive);
  ArchiveParts parts(*archive, inventory);
  std::vector<SignatureVerification> results;
  for (const std::string& name : inventory.signature_parts()) {
    const std::string file_name(dwfx::file_name_of(name));
    auto bytes = archive->read(*archive->find(name), kMaxSignaturePartBytes);
    SignatureVerification result;
    if (!bytes) {
      result = unreadable(file_name, bytes.error().detail());
    } else if (const std::string text = text_of(*bytes); !is_valid_utf8(text)) {
      result = unreadable(file_name, "o texto não é UTF-8 válido");
    } else {
      result = verify_signature_xml(text, package_certificate(*archive, inventory, name), parts, trust);
      if (result.signature_id == "<sem-id>") result.signature_id = file_name;
      if (result.status.kind != VerificationStatus::Kind::Invalid) {
        if (const auto& twin = inventory.equivalent_name())
          result.status = VerificationStatus::invalid("O pacote tem duas partes com o nome " + *twin);
        else if (!inventory.reached_from_origin(name))
          result.status = VerificationStatus::indeterminate(
              "A parte de assinatura não é indicada pela origem de assinaturas do pacote");
      }
    }
    result.part_name = "/" + name;
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace tavro::sign
