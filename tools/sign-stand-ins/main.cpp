// The signing peers of the browser tests: a SoftHSM2 card token and the mobile-key service on
// 127.0.0.1, both with a test CA, made in the folder given. Prints one JSON line with what the host needs
// ({softhsmConf, module, tokenLabel, pin, otp, cmdEndpoint, cmdCaFile, trustAnchors}) and runs until its
// standard input closes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/support/json.hpp"
#include "tools/fixtures/cmd_stand_in.hpp"
#include "tools/fixtures/softhsm_token.hpp"

int main(int argc, char** argv) {
  using namespace tavro;
  if (argc != 2) {
    std::cerr << "usage: tavro-sign-stand-ins <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const auto pki = fixtures::make_test_pki("Ana Cartão");
  fixtures::CertificateProfile profile;
  profile.subject = {{"C", "PT"}, {"CN", "Ana Cartão"}};
  profile.key_usages = {"critical,digitalSignature"};
  profile.serial = {0x20, 0x02};
  const auto authentication = fixtures::issue_test_certificate(profile, &pki.ca);
  const auto token = fixtures::make_citizen_card_token(folder / "card", "Tavro Cartao", pki, authentication);
  if (!token) {
    std::cerr << "tavro-sign-stand-ins: SoftHSM2 token not made\n";
    return 1;
  }
  const auto anchors = folder / "anchors";
  std::filesystem::create_directories(anchors);
  std::ofstream(anchors / "ca.pem") << pki.ca.certificate_pem();
  const auto tls = fixtures::issue_loopback_tls_identity(pki.ca);
  fixtures::CmdStandIn service(tls, pki.signer);

  std::cout << dump_json(Json{{"softhsmConf", token->config.string()},
                              {"module", token->module.string()},
                              {"tokenLabel", token->label},
                              {"pin", token->pin},
                              {"otp", fixtures::CmdStandIn::kOtp},
                              {"cmdEndpoint", service.endpoint()},
                              {"cmdCaFile", (anchors / "ca.pem").string()},
                              {"trustAnchors", anchors.string()}})
            << std::endl;
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}
