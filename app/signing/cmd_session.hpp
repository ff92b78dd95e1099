#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/signing/temporary_file.hpp"
#include "app/state/cmd_session.hpp"
#include "sign/pkcs11_sign/certificate_summary.hpp"
#include "sign/sha256.hpp"
#include "sign/xmldsig/manifest_reference.hpp"

namespace tavro {

// A mobile-key signature waiting for its one-time code: what completing it needs to rebuild the very
// Object and SignedInfo that were sent. The unsigned package goes with the session.
struct CmdSession {
  std::filesystem::path output_path;
  app::TemporaryFile unsigned_package;
  std::vector<std::uint8_t> certificate_der;
  std::vector<std::vector<std::uint8_t>> intermediates;  // of its chain, as the service gave them
  sign::CertSummary certificate_summary;  // of certificate_der, made when the signature started
  std::string signing_time;
  std::optional<std::string> reason;
  std::vector<sign::ManifestReference> manifest;
  sign::Sha256Digest signed_info_digest;
  std::chrono::steady_clock::time_point started;
};

}  // namespace tavro

namespace tavro::app {

// A code is valid for minutes; a session never completed is dropped after this, with its file.
inline constexpr std::chrono::minutes kCmdSessionLifetime{10};

// Removes the sessions started more than the lifetime before now and hands them over, so that their
// files are removed after the map's lock is released.
std::vector<std::shared_ptr<CmdSession>> take_expired_sessions(CmdSessionMap& sessions,
                                                                std::chrono::steady_clock::time_point now);

}  // namespace tavro::app
