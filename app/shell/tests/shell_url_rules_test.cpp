/*
 * Checks the rules that decide which addresses the shell opens, shows as its page or sends
 * requests to, and how it passes on file names that are not UTF-8. The address rules are tables of
 * an address and the expected verdict, with near misses beside the accepted forms. The HTTP client
 * is then run over a fake transport that records requests, which shows that the scope is applied
 * to the first address and again to each redirect before anything is sent.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/shell/core/http_client.hpp"
#include "app/shell/core/http_scope.hpp"
#include "app/shell/core/openable_path.hpp"
#include "app/shell/core/page_address.hpp"
#include "app/shell/core/shell_open_rule.hpp"
#include "app/shell/tests/fake_http_transport.hpp"
#include "core/support/utf.hpp"

namespace tavro::shell {
namespace {

using testing::FakeHttpTransport;
using testing::ok_text;
using testing::redirect_to;

TEST(ShellOpenRule, OpensWebMailAndPhoneAddressesOnly) {
  struct Case {
    const char* address;
    bool allowed;
  };
  // Matching is strict: upper case and leading blanks are refused rather than normalised, though a
  // URL parser might accept them.
  const Case cases[] = {
      {"https://quelb.pt/tavro", true},
      {"http://example.org/", true},
      {"mailto:geral@quelb.pt", true},
      {"tel:+351210000000", false},  // "+" is no word character
      {"tel:351210000000", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path-without-host", false},
      {"mailto:x", false},  // the recipient needs a second character
      {"HTTPS://QUELB.PT/", false},
      {"https://quelb.pt:notaport/", false},  // not a valid URL
      {"  https://quelb.pt/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_open_allowed(c.address), c.allowed) << c.address;
}

TEST(ShellPageAddress, MainFramesShowOnlyTheApplicationsPage) {
  const std::pair<const char*, bool> cases[] = {
      {"app://localhost/", true},           {"app://localhost/index.html", true},
      {"app://localhost/?window=v#x", true}, {"app://localhost/index.html#sheet", true},
      {"about:blank", false},               {"app://localhost/__ipc/app%7Cversion", false},
      {"app://localhost/config.json", false}, {"app://localhost", false},
      {"app://localhostile/", false},        {"https://quelb.pt/", false},
      {"", false},
  };
  for (const auto& [uri, allowed] : cases) EXPECT_EQ(is_application_page("app://localhost", uri), allowed) << uri;
}

// A file whose name is not valid UTF-8 reaches the page as a valid path to the same file.
TEST(ShellOpenablePath, NamesThatAreNotUtf8BecomeLinks) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tavro-openable-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The byte 0xff never occurs in valid UTF-8. The escape ends at the dot, which is no hex digit.
  const std::string odd = (folder / "planta\xff.pdf").string();
  std::ofstream(odd) << "conteúdo";
  const std::string openable = openable_path(odd);
  EXPECT_TRUE(is_valid_utf8(openable));
  EXPECT_TRUE(openable.ends_with(".pdf")) << openable;
  // Compares the files behind the paths, following links, not the path texts.
  EXPECT_TRUE(std::filesystem::equivalent(openable, odd));
  const std::string plain = (folder / "planta.pdf").string();
  // A valid name comes back unchanged, even though this file was never created.
  EXPECT_EQ(openable_path(plain), plain);
  std::filesystem::remove_all(folder);
  // The link lies outside the first folder, so its own folder has to be removed separately.
  std::filesystem::remove_all(std::filesystem::path(openable).parent_path());
}

TEST(ShellHttpScope, AllowsHttpsOnTheConfiguredHostOnly) {
  HttpScope scope("api.quelb.pt");
  struct Case {
    const char* url;
    bool allowed;
  };
  // Host case does not matter and 443 is the https default, so those forms match. The host must be
  // equal as a whole: a longer name that starts with it fails, and text before "@" is user
  // information, which leaves evil.example as the host.
  const Case cases[] = {
      {"https://api.quelb.pt/api/tavro2d/v1/telemetry", true},
      {"https://API.quelb.pt/x", true},
      {"https://api.quelb.pt:443/x", true},
      {"http://api.quelb.pt/api/tavro2d/v1/telemetry", false},
      {"https://api.quelb.pt:8443/x", false},
      {"https://evil.example/x", false},
      {"https://api.quelb.pt.evil.example/x", false},
      {"https://api.quelb.pt@evil.example/x", false},
      {"ftp://api.quelb.pt/x", false},
      {"not a url", false},
  };
  for (const Case& c : cases) EXPECT_EQ(scope.allows(c.url), c.allowed) << c.url;
}

class ShellHttpClient : public ::testing::Test {
 protected:
  // Declared before the client, which takes it when constructed. The test keeps its own share to
  // set answers and read the recorded requests.
  std::shared_ptr<FakeHttpTransport> transport_ = std::make_shared<FakeHttpTransport>();
  HttpClient client_{HttpScope("api.quelb.pt"), transport_};
};

TEST_F(ShellHttpClient, RefusesOtherHostsAndPlainHttpWithoutSending) {
  for (const char* url : {"https://evil.example/telemetry", "http://api.quelb.pt/telemetry"}) {
    auto response = client_.send(HttpRequest{"GET", url, {}, {}});
    ASSERT_FALSE(response) << url;
    EXPECT_NE(response.error().find("not allowed"), std::string::npos);
  }
  // The refusal comes before the transport is asked, so nothing was recorded.
  EXPECT_TRUE(transport_->requests.empty());
}

TEST_F(ShellHttpClient, FollowsRedirectsInsideTheScopeOnly) {
  transport_->answer("https://api.quelb.pt/a", redirect_to(302, "/b"));
  transport_->answer("https://api.quelb.pt/b", ok_text("done"));
  auto response = client_.send(HttpRequest{"GET", "https://api.quelb.pt/a", {}, {}});
  ASSERT_TRUE(response);
  EXPECT_EQ(response->url, "https://api.quelb.pt/b");
  EXPECT_EQ(std::string(response->body.begin(), response->body.end()), "done");

  // Forgets the two requests above, so that the count at the end covers the refused redirects
  // alone.
  transport_->requests.clear();
  transport_->answer("https://api.quelb.pt/out", redirect_to(307, "https://evil.example/steal"));
  // The same host, but over plain http: a redirect may not drop the encryption either.
  transport_->answer("https://api.quelb.pt/down", redirect_to(301, "http://api.quelb.pt/plain"));
  for (const char* url : {"https://api.quelb.pt/out", "https://api.quelb.pt/down"}) {
    // A 307 redirect repeats the method and body, so following it would hand these bytes to the
    // other host.
    auto refused = client_.send(HttpRequest{"POST", url, {}, {1, 2, 3}});
    ASSERT_FALSE(refused) << url;
    EXPECT_NE(refused.error().find("redirect out of the allowed scope refused"), std::string::npos);
  }
  ASSERT_EQ(transport_->requests.size(), 2u);  // neither redirect target was asked
}

TEST_F(ShellHttpClient, SeeOtherTurnsIntoGetAndLoopsEnd) {
  transport_->answer("https://api.quelb.pt/post", redirect_to(303, "https://api.quelb.pt/result"));
  transport_->answer("https://api.quelb.pt/result", ok_text("{}"));
  auto response = client_.send(HttpRequest{"POST", "https://api.quelb.pt/post", {}, {'x'}});
  ASSERT_TRUE(response);
  ASSERT_EQ(transport_->requests.size(), 2u);
  // Request 0 is the original POST; request 1 follows the 303 and must have lost both its method
  // and its body.
  EXPECT_EQ(transport_->requests[1].method, "GET");
  EXPECT_TRUE(transport_->requests[1].body.empty());

  // The address redirects to itself and stays in scope, so only a limit on the number of redirects
  // can end the chain.
  transport_->answer("https://api.quelb.pt/loop", redirect_to(302, "https://api.quelb.pt/loop"));
  auto looped = client_.send(HttpRequest{"GET", "https://api.quelb.pt/loop", {}, {}});
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error(), "too many redirects");
}

}  // namespace
}  // namespace tavro::shell
