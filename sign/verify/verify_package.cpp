/*
 * Finds the signature parts in a package and returns one result for each, in archive order. Each
 * part is read, checked to be UTF-8 and passed to verify_signature_xml, along with the certificate
 * its relationships name and an ArchiveParts object through which the signed parts can be read or
 * digested. Only a package that cannot be opened fails the whole call; a signature part that
 * cannot be read becomes an Indeterminate result, so the others are still checked. A package
 * without signatures gives an empty list.
 */
#include "sign/verify/verify_package.hpp"

#include "core/dwfx/package_names.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"
#include "sign/opc/package_archive.hpp"
#include "sign/opc/package_manifest.hpp"
#include "sign/opc/xml_document.hpp"
#include "sign/verify/signed_values.hpp"
#include "sign/verify/verify_signature.hpp"

namespace tavro::sign {
namespace {

// The first entry whose name is the path, ASCII case ignored.
std::optional<std::size_t> find_ignoring_case(const PackageArchive& archive, std::string_view name) {
  for (std::size_t i = 0; i < archive.size(); ++i)
    if (equals_ignoring_ascii_case(archive.name(i), name)) return i;
  return std::nullopt;
}

// Parts of the package by their OPC part names.
class ArchiveParts : public PackagePartSource {
 public:
  explicit ArchiveParts(PackageArchive& archive) : archive_(archive) {}

  std::optional<std::vector<std::uint8_t>> read(std::string_view part_name) override {
    // Part names start with "/" and archive entries do not, so the first character is dropped; the
    // name must not be empty.
    const auto index = find_ignoring_case(archive_, part_name.substr(1));
    if (!index) return std::nullopt;
    auto bytes = archive_.read(*index, kMaxPackageXmlBytes);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
  }

  std::optional<std::vector<std::uint8_t>> digest(std::string_view part_name, DigestAlgorithm algorithm) override {
    const auto index = find_ignoring_case(archive_, part_name.substr(1));
    if (!index) return std::nullopt;
    // The part is hashed piece by piece as it is streamed, so a large part need not be held in
    // memory whole, and the size limit used in read is not applied.
    StreamDigest digest(algorithm);
    const auto streamed = archive_.stream(*index, [&](std::span<const std::uint8_t> piece) {
      digest.update(piece);
      return true;
    });
    // A stream that fails midway has hashed only some of the bytes, so that digest is thrown away.
    if (!streamed) return std::nullopt;
    return digest.finish();
  }

 private:
  PackageArchive& archive_;
};

// "a/./b/../c" as "a/c"; ".." at the root stays at the root.
std::string normalised(std::string_view path) {
  // The segments are views into path, so they are joined into a new string before returning.
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // start may equal the size after a trailing slash; the empty last segment is then dropped, and
  // "a/" gives "a".
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const std::string_view segment : kept) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

// The certificate part the signature part's relationships name, when it can be found and read.
std::optional<std::vector<std::uint8_t>> package_certificate(PackageArchive& archive, const std::string& signature_part) {
  const std::string directory(dwfx::folder_of(signature_part));
  // OPC keeps the relationships of "folder/a.psdsxs" in "folder/_rels/a.psdsxs.rels".
  const auto rels_index = archive.find(directory + "/_rels/" + std::string(dwfx::file_name_of(signature_part)) + ".rels");
  if (!rels_index) return std::nullopt;
  auto rels = archive.read(*rels_index, kMaxPackageXmlBytes);
  if (!rels || !is_valid_utf8(text_of(*rels))) return std::nullopt;
  const auto doc = parse_untrusted_xml(text_of(*rels));
  if (!doc) return std::nullopt;
  std::optional<std::string> target;
  for_each_element(xmlDocGetRootElement(doc->get()), [&](const xmlNode* element) {
    // The walk cannot be stopped early, so once a target is found the remaining elements are
    // passed over and the first one stands.
    if (target || !has_local_name(element, "Relationship")) return;
    const auto type = attribute_value(element, "Type");
    if (type && type->find("digital-signature/certificate") != std::string::npos) target = attribute_value(element, "Target");
  });
  if (!target) return std::nullopt;
  // A target with a leading slash counts from the package root, any other from the signature
  // part's folder. From "p/xml-signature", "../certificate/c.cer" becomes "p/certificate/c.cer"
  // once normalised.
  const std::string path = target->starts_with('/') ? target->substr(1) : directory + "/" + *target;
  const auto index = find_ignoring_case(archive, normalised(path));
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
  auto archive = PackageArchive::open(path);
  if (!archive) return fail(std::move(archive).error());
  ArchiveParts parts(*archive);
  std::vector<SignatureVerification> results;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    const std::string& name = archive->name(i);
    // Both tests must hold, which leaves out the .rels entries beside the signatures, since their
    // names do not end in ".psdsxs".
    if (name.find("xml-signature/") == std::string::npos || !name.ends_with(".psdsxs")) continue;
    const std::string file_name(dwfx::file_name_of(name));
    auto bytes = archive->read(i, kMaxSignaturePartBytes);
    SignatureVerification result;
    if (!bytes) {
      result = unreadable(file_name, bytes.error().detail());
    } else if (const std::string text = text_of(*bytes); !is_valid_utf8(text)) {
      result = unreadable(file_name, "o texto não é UTF-8 válido");
    } else {
      // A certificate that is not found is passed on as an empty optional and does not end the
      // check here. text was declared in the condition above and is still in scope.
      result = verify_signature_xml(text, package_certificate(*archive, name), parts, trust);
      // This must match the default of signature_id in SignatureVerification; a signature without
      // an Id of its own is then shown by its file name.
      if (result.signature_id == "<sem-id>") result.signature_id = file_name;
    }
    // Set after the branches because each of them replaces the whole result, so unreadable parts
    // carry their name too.
    result.part_name = "/" + name;
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace tavro::sign
