/*
 * Pins down the fixed values and small rules the shell starts with: Z85 coding, making and
 * comparing the invoke key, the operations granted to each window label, and the window and
 * updater settings. The tests share no state, so each can be read and changed alone.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/shell/core/invoke_key.hpp"
#include "app/shell/core/permission_grant.hpp"
#include "app/shell/core/shell_config.hpp"
#include "app/shell/core/z85.hpp"

namespace tavro::shell {
namespace {

TEST(ShellZ85, EncodesKnownBytesAndRefusesPartialGroups) {
  // The ZeroMQ reference vector.
  const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  // Z85 writes every 4 bytes as 5 characters, so these 8 bytes become 10.
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  const std::uint8_t extremes[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // The two ends of a group's range: 0 is five times the digit 0, and 4294967295 divided by 85^4
  // gives 82 as its first digit, which is "%".
  EXPECT_EQ(z85_encode(extremes), "00000%nSc0");
  const std::uint8_t three[] = {1, 2, 3};
  // Three bytes do not fill a group; the encoder refuses them and does not pad.
  EXPECT_FALSE(z85_encode(three).has_value());
}

TEST(ShellInvokeKey, IsTwentyZ85CharactersAndNewEachTime) {
  auto first = make_invoke_key();
  auto second = make_invoke_key();
  ASSERT_TRUE(first && second);
  // Twenty Z85 characters stand for 16 bytes.
  EXPECT_EQ(first->size(), 20u);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(invoke_key_matches(*first, *first));
  EXPECT_FALSE(invoke_key_matches(*first, *second));
  EXPECT_FALSE(invoke_key_matches(*first, ""));
  // Two empty keys are equal as text and must still not match, so that an unset key lets no call
  // in.
  EXPECT_FALSE(invoke_key_matches("", ""));
}

TEST(ShellPermissionGrant, MainAndViewerWindowsGetExactlyTheGrantedOperations) {
  PermissionGrant grant = application_grant();
  // The exact count makes an added or dropped operation fail here even when no case below names
  // it.
  EXPECT_EQ(grant.operations().size(), 28u);
  struct Case {
    const char* window;
    const char* operation;
    bool allowed;
  };
  // A viewer label needs the "viewer-" prefix at its start: "viewer" lacks the dash and
  // "xviewer-1" starts with another letter. The main window is refused too when the operation is
  // not granted.
  const Case cases[] = {
      {"main", "dialog|open", true},
      {"main", "dialog|save", true},
      {"main", "http|fetch", true},
      {"main", "updater|download_and_install", true},
      {"main", "process|restart", true},
      {"viewer-3f2b8a9e-1c4d-4e5f-8a6b-7c8d9e0f1a2b", "dialog|open", true},
      {"viewer-3f2b8a9e-1c4d-4e5f-8a6b-7c8d9e0f1a2b", "shell|open", true},
      {"main", "dialog|message", false},
      {"main", "dialog|confirm", false},
      {"main", "opener|open_url", false},
      {"main", "event|unlisten", false},
      {"main", "resources|close", false},
      {"settings", "dialog|open", false},
      {"viewer", "dialog|open", false},
      {"xviewer-1", "app|version", false},
      {"", "app|version", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grant.allows(c.window, c.operation), c.allowed) << c.window << " " << c.operation;
}

TEST(ShellConfiguration, HoldsTheProductWindowAndUpdaterSettings) {
  ShellConfig config = make_shell_config({});
  EXPECT_EQ(config.product.name, "Zelbo Tavro 2D");
  EXPECT_EQ(config.product.version, "1.1.0");
  EXPECT_EQ(config.main_window.label, "main");
  EXPECT_EQ(config.main_window.title, "Zelbo Tavro 2D");
  EXPECT_EQ(config.main_window.width, 1400);
  EXPECT_EQ(config.main_window.height, 900);
  EXPECT_EQ(config.main_window.min_width, 1100);
  EXPECT_EQ(config.main_window.min_height, 720);
  EXPECT_TRUE(config.main_window.file_drops);
  EXPECT_EQ(config.updater.install_mode, "passive");
  // A public-key file with a 56-byte comment line and a 57-byte key line has 113 bytes, which
  // base64 turns into 152 characters.
  EXPECT_EQ(config.updater.public_key.size(), 152u);
  EXPECT_NE(config.updater.endpoint.find("/api/tavro2d/v1/update/{{target}}/{{arch}}/{{current_version}}?channel=stable"),
            std::string::npos);
  // rfind from position 0 can match only there, so this tests how the address starts.
  EXPECT_EQ(config.updater.endpoint.rfind("https://", 0), 0u);
  WindowSettings viewer = viewer_window_settings(config.product, "viewer-1");
  EXPECT_EQ(viewer.width, 1280);
  EXPECT_EQ(viewer.min_height, 600);
}

}  // namespace
}  // namespace tavro::shell
