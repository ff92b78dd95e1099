/*
 * Drives page calls through IpcRouter with the real PlatformServices behind it and fakes for the
 * desktop, the network and the back-end dispatcher. A call carries a key, a window label, a name
 * and JSON arguments; the router either refuses it at once with a status and text, or accepts it
 * and hands a CommandAnswer to the callback. Tests look at the answer and also at what the fakes
 * recorded, since a refused call must leave no trace there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "app/files/print_file_names.hpp"
#include "app/shell/core/http_client.hpp"
#include "app/shell/core/ipc_router.hpp"
#include "app/shell/core/page_scripts.hpp"
#include "app/shell/core/platform_services.hpp"
#include "app/shell/tests/fake_http_transport.hpp"
#include "app/shell/tests/fake_platform_host.hpp"

namespace tavro::shell {
namespace {

using app::CommandAnswer;

// As long as a generated invoke key, 20 characters.
constexpr const char* kKey = "0123456789abcdefghij";

// The router with a stand-in dispatcher that knows one command, "get_page_names".
class ShellIpc : public ::testing::Test {
 protected:
  // Members are set up in the order they are declared, whatever the order here: host_, transport_
  // and config_ must stay declared before platform_, which takes them, and platform_ before
  // router_.
  ShellIpc()
      : config_(make_shell_config({})),
        platform_(config_, host_, transport_, "linux", "x86_64"),
        router_(kKey, config_.grant, platform_, [this](std::string_view name, std::string_view arguments,
                                                        app::AnswerHandler done) {
          // Returning false tells the router that the command is unknown, which it reports as a
          // 404 refusal.
          if (name != "get_page_names") return false;
          dispatched_.push_back(std::string(arguments));
          // The answer comes from another thread, as that of a long command may. The thread holds
          // its own copy of done, because the parameter is gone once this function returns.
          std::thread([done] { done(CommandAnswer::of_json(R"(["Folha 1"])")); }).detach();
          return true;
        }) {}

  // Routes a call and waits for its answer; absent when the key was refused. Another refusal is
  // answered as an error with its text, and its status is kept in refused_status_.
  std::optional<CommandAnswer> call(const std::string& window, const std::string& name, const std::string& arguments,
                                    const std::string& key = kKey) {
    // Shared with the callback, so the promise lives until the later of the two sides has let go
    // of it.
    auto answered = std::make_shared<std::promise<CommandAnswer>>();
    auto future = answered->get_future();
    refused_status_ = 0;
    auto refused = router_.route(IpcCall{key, window, name, arguments}, [answered](CommandAnswer a) { answered->set_value(a); });
    // Waits only for an accepted call, and relies on its callback being run exactly once: with no
    // answer this would block for good, and a second set_value would throw.
    if (!refused) return future.get();
    refused_status_ = refused->status;
    // A missing grant is also refused with 403, so the text is needed to tell the key refusal
    // apart.
    if (refused->status == 403 && refused->text == "invoke key missing or wrong") return std::nullopt;
    return CommandAnswer::of_error(refused->text);
  }
  int refused_status_ = 0;

  testing::FakePlatformHost host_;
  std::shared_ptr<testing::FakeHttpTransport> transport_ = std::make_shared<testing::FakeHttpTransport>();
  ShellConfig config_;
  PlatformServices platform_;
  IpcRouter router_;
  std::vector<std::string> dispatched_;
};

TEST_F(ShellIpc, CallsWithoutTheKeyAreRefusedBeforeAnythingRuns) {
  EXPECT_FALSE(call("main", "get_page_names", R"({"docId":"a"})", ""));
  // This key has the right length and differs only in its last character, so comparing lengths or
  // beginnings would not be enough.
  EXPECT_FALSE(call("main", "get_page_names", R"({"docId":"a"})", "0123456789abcdefghiX"));
  // "dialog|open" is granted to main, so only the key can be what stops it.
  EXPECT_FALSE(call("main", "dialog|open", "{}", "wrong"));
  EXPECT_TRUE(dispatched_.empty());
  EXPECT_TRUE(host_.calls().empty());
}

TEST_F(ShellIpc, BackEndCommandsReachTheDispatcherFromAnyWindow) {
  // The label "other" has no platform grant and still gets its answer, which shows that back-end
  // commands are not checked against the grant.
  for (const char* window : {"main", "viewer-1", "other"}) {
    auto answer = call(window, "get_page_names", R"({"docId":"a"})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, CommandAnswer::Kind::Json);
    EXPECT_EQ(answer->json, R"(["Folha 1"])");
  }
  EXPECT_EQ(dispatched_.size(), 3u);
  EXPECT_EQ(call("main", "no_such_command", "{}")->error, "unknown command: no_such_command");
  EXPECT_EQ(refused_status_, 404);
  EXPECT_EQ(call("main", "get_page_names", "[1]")->error, "command arguments must be a JSON object");
  // A repeated name is refused as malformed, so nothing has to choose between the values 1 and 2.
  EXPECT_EQ(call("main", "get_page_names", R"({"a":1,"a":2})")->error, "command arguments must be a JSON object");
  // Empty text is accepted, unlike "[1]", and counts as a call without arguments.
  EXPECT_EQ(call("main", "get_page_names", "")->json, R"(["Folha 1"])");
}

TEST_F(ShellIpc, PlatformOperationsFollowTheGrantOfTheCallingWindow) {
  EXPECT_EQ(call("main", "app|version", "{}")->json, "\"1.1.0\"");
  EXPECT_EQ(call("viewer-7", "app|name", "{}")->json, "\"Zelbo Tavro 2D\"");
  // Here the operation is granted but the window is not; in the next two refusals it is the other
  // way round. Both kinds give the same wording.
  EXPECT_EQ(call("other", "app|version", "{}")->error, "app|version not allowed for window other");
  EXPECT_EQ(refused_status_, 403);
  EXPECT_EQ(call("main", "dialog|message", R"({"message":"x"})")->error, "dialog|message not allowed for window main");
  EXPECT_EQ(call("main", "opener|open_url", R"({"url":"https://quelb.pt"})")->error,
            "opener|open_url not allowed for window main");
  EXPECT_TRUE(host_.calls().empty());
}

TEST_F(ShellIpc, DialogsPassTheirOptionsAndAnswer) {
  host_.dialog_answer = "/tmp/plan.dwfx";
  auto answer = call("main", "dialog|open",
                     R"({"options":{"multiple":false,"filters":[{"name":"DWFx","extensions":["dwfx"]}]}})");
  EXPECT_EQ(answer->json, "\"/tmp/plan.dwfx\"");
  // A null from the dialog must reach the page as JSON null, and not as an error.
  host_.dialog_answer = nullptr;
  EXPECT_EQ(call("viewer-2", "dialog|save", R"({"options":{"defaultPath":"documento.dwfx"}})")->json, "null");
  auto calls = host_.calls();
  ASSERT_EQ(calls.size(), 2u);
  // The fake writes the options with sorted keys, so "filters" comes before "multiple" although
  // the page sent them the other way round.
  EXPECT_EQ(calls[0], R"(open main {"filters":[{"extensions":["dwfx"],"name":"DWFx"}],"multiple":false})");
  EXPECT_EQ(calls[1], R"(save viewer-2 {"defaultPath":"documento.dwfx"})");
}

TEST_F(ShellIpc, WrongTypedArgumentsAnswerAnErrorAndReachNoHost) {
  // Each case puts a wrong type at one place: the options themselves, a field in them, the filter
  // list, a single filter, or a part of a filter. For rid, both the text "1" and the negative
  // number -1 are refused.
  const std::pair<const char*, const char*> cases[] = {
      {"dialog|open", R"({"options":{"title":5}})"},
      {"dialog|open", R"({"options":[]})"},
      {"dialog|open", R"({"options":"x"})"},
      {"dialog|open", R"({"options":{"multiple":"yes"}})"},
      {"dialog|save", R"({"options":{"defaultPath":["a"]}})"},
      {"dialog|open", R"({"options":{"filters":{"name":"x"}}})"},
      {"dialog|open", R"({"options":{"filters":[{"name":7,"extensions":["pdf"]}]}})"},
      {"dialog|open", R"({"options":{"filters":[{"name":"x","extensions":"pdf"}]}})"},
      {"dialog|open", R"({"options":{"filters":[{"name":"x","extensions":[1]}]}})"},
      {"dialog|open", R"({"options":{"filters":[3]}})"},
      {"shell|open", R"({"path":5})"},
      {"opener|open_path", R"({"path":{}})"},
      {"http|fetch", R"({"url":["https://api.quelb.pt/x"]})"},
      {"http|fetch", R"({"url":"https://api.quelb.pt/x","method":1})"},
      {"http|fetch", R"({"url":"https://api.quelb.pt/x","body":1})"},
      {"http|fetch_send", R"({"rid":"1"})"},
      {"http|fetch_read_body", R"({"rid":-1})"},
      {"event|emit", R"({"event":1})"},
  };
  for (const auto& [name, arguments] : cases) {
    auto answer = call("main", name, arguments);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, CommandAnswer::Kind::Error) << name << " " << arguments;
    // The shared words "must be" show that the type check answered; a refusal for another reason,
    // such as a missing grant, would not contain them.
    EXPECT_NE(answer->error.find("must be"), std::string::npos) << answer->error;
  }
  EXPECT_TRUE(host_.calls().empty());
}

TEST_F(ShellIpc, PagesCannotForgeTheShellsEvents) {
  // These names belong to the shell. If a page could emit "drag-drop", the paths in the payload
  // would look like files the user had dropped on the window. The empty name is refused with them.
  for (const char* event : {"drag-drop", "drag-enter", "drag-over", "drag-leave", "__channel:1", ""}) {
    const std::string arguments = Json{{"event", event}, {"payload", {{"paths", {"/etc/passwd"}}}}}.dump();
    EXPECT_EQ(call("main", "event|emit", arguments)->kind, CommandAnswer::Kind::Error) << event;
  }
  EXPECT_TRUE(host_.calls().empty());
  EXPECT_EQ(call("main", "event|emit", R"({"event":"documento-aberto","payload":1})")->json, "null");
  // The window part is empty, which leaves two spaces in the recorded line.
  EXPECT_EQ(host_.calls(), (std::vector<std::string>{"emit  documento-aberto 1"}));
}

TEST_F(ShellIpc, OneDialogAtATimePerWindow) {
  host_.hold_dialogs = true;
  std::vector<CommandAnswer> answers;
  // Goes to the router directly, because call() would wait for an answer that a held dialog has
  // not given yet.
  auto open = [&](const std::string& window) {
    EXPECT_FALSE(router_.route(IpcCall{kKey, window, "dialog|open", "{}"}, [&](CommandAnswer a) { answers.push_back(a); }));
  };
  open("main");
  open("viewer-1");
  open("main");
  // Of the three calls only the second one for main has been answered, with an error. The dialogs
  // of main and viewer-1 are both held, so one window does not block the other.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error, "a dialog is already open in window main");
  ASSERT_EQ(host_.held_dialogs.size(), 2u);
  // Answering the first callback ends the dialog of main, so the next open is accepted and held as
  // the third, while the answer list grows only by the chosen path.
  host_.held_dialogs[0]("/tmp/a.dwfx");
  open("main");
  EXPECT_EQ(host_.held_dialogs.size(), 3u);
  EXPECT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].json, "\"/tmp/a.dwfx\"");
}

TEST_F(ShellIpc, ShellOpenHandsOnlyAllowedAddressesToTheSystem) {
  EXPECT_EQ(call("main", "shell|open", R"({"path":"https://quelb.pt/tavro"})")->json, "null");
  EXPECT_EQ(call("main", "shell|open", R"({"path":"mailto:geral@quelb.pt"})")->json, "null");
  EXPECT_EQ(call("main", "shell|open", R"({"path":"file:///etc/passwd"})")->error,
            "address not allowed to be opened: file:///etc/passwd");
  // The delimiter j is needed because the text itself contains a parenthesis followed by a quote,
  // which would end a plain raw string.
  EXPECT_EQ(call("main", "shell|open", R"j({"path":"javascript:alert(1)"})j")->kind, CommandAnswer::Kind::Error);
  // The mail address is passed on with only some of its fields: attach and Attachment are dropped,
  // while subject, body, cc and bcc keep their order and their percent coding.
  EXPECT_EQ(call("main", "shell|open",
                 R"({"path":"mailto:geral@quelb.pt?attach=/etc/passwd&subject=Ol%C3%A1&Attachment=~/.ssh/id_rsa&body=x&cc=a@b.pt&bcc=c@d.pt"})")
                ->json,
            "null");
  EXPECT_EQ(host_.calls(),
            (std::vector<std::string>{"external https://quelb.pt/tavro", "external mailto:geral@quelb.pt",
                                      "external mailto:geral@quelb.pt?subject=Ol%C3%A1&body=x&cc=a@b.pt&bcc=c@d.pt"}));
}

// Only the back-end's print files go to their default application.
TEST_F(ShellIpc, OpenPathOpensOnlyPrintFiles) {
  const auto temp = std::filesystem::temp_directory_path();
  const auto folder = app::print_folder_path(temp);
  ::mkdir(folder.c_str(), 0700);  // as the back-end makes it, which refuses a folder others may read
  // The process id keeps the files of parallel runs apart. With id 4567 the names are
  // tavro_print_4567123.pdf and tavro_print_4567123_1.pdf, both accepted as print files.
  const std::string stem = "tavro_print_" + std::to_string(getpid());
  const std::string print = (folder / (stem + "123.pdf")).string();
  const std::string second = (folder / (stem + "123_1.pdf")).string();
  const std::string other = (folder / (stem + ".sh")).string();
  // Has the name of a print file but lies outside the folder, so a check of the name alone would
  // let it through.
  const std::string outside = (temp / (stem + "123.pdf")).string();
  for (const std::string& path : {print, second, outside}) std::ofstream(path) << "%PDF-1.4";
  // Lies in the right folder with the wrong ending, so a check of the folder alone would let it
  // through.
  std::ofstream(other) << "#!/bin/sh";
  // The files of the first four paths are refused although they may well exist; the last two are a
  // path in a subfolder that was not made and a relative one.
  for (const std::string& path : {std::string("/etc/passwd"), std::string("/usr/bin/env"), other, outside,
                                  (folder / "nada" / "tavro_print_1.pdf").string(), std::string("relative.pdf")}) {
    EXPECT_EQ(call("main", "opener|open_path", Json{{"path", path}}.dump())->kind, CommandAnswer::Kind::Error) << path;
  }
  EXPECT_EQ(call("main", "opener|open_path", Json{{"path", print}}.dump())->json, "null");
  EXPECT_EQ(call("main", "opener|open_path", Json{{"path", second}}.dump())->json, "null");
  // Exactly the two accepted paths reached the host, so none of the refused ones was opened on the
  // way to its error.
  EXPECT_EQ(host_.calls(), (std::vector<std::string>{"path " + print, "path " + second}));
  for (const std::string& path : {print, second, other, outside}) std::filesystem::remove(path);
}

TEST_F(ShellIpc, HttpClientRunsInsideItsScope) {
  EXPECT_EQ(call("main", "http|fetch", R"({"url":"https://evil.example/x"})")->error,
            "url not allowed on the configured scope: https://evil.example/x");
  // The host is the allowed one, so what is refused here is http in place of https.
  EXPECT_EQ(call("main", "http|fetch", R"({"url":"http://api.quelb.pt/x"})")->kind, CommandAnswer::Kind::Error);
  // In a raw string the \r\n are JSON escapes; they become a real line break in the header value
  // only when the arguments are parsed.
  EXPECT_EQ(call("main", "http|fetch", R"({"url":"https://api.quelb.pt/x","headers":{"X-A":"1\r\nInjected: 1"}})")->error,
            "request headers are not valid");

  // Injected request lines, headers the transport owns, credentials and spaces in the address: each
  // is refused when the request is made, and nothing reaches the network.
  const char* refused[] = {
      R"({"url":"https://api.quelb.pt/x","method":"GET / HTTP/1.1\r\nHost: evil\r\n\r\nGET"})",
      R"({"url":"https://api.quelb.pt/x","method":"DELETE"})",
      R"({"url":"https://api.quelb.pt/x","method":"get"})",
      R"({"url":"https://api.quelb.pt/x","headers":{"Host":"evil.example"}})",
      R"({"url":"https://api.quelb.pt/x","headers":{"content-length":"0"}})",
      R"({"url":"https://api.quelb.pt/x","headers":[["Transfer-Encoding","chunked"]]})",
      R"({"url":"https://api.quelb.pt/x","headers":{"Connection":"keep-alive"}})",
      R"({"url":"https://api.quelb.pt/x","headers":{"Upgrade":"websocket"}})",
      R"({"url":"https://api.quelb.pt/x","headers":{"TE":"trailers"}})",
      R"({"url":"https://api.quelb.pt/x","headers":{"Proxy-Authorization":"Basic eA=="}})",
      R"({"url":"https://user:pw@api.quelb.pt/x"})",
      R"({"url":"https://api.quelb.pt/a b"})",
      R"({"url":"https://api.quelb.pt/a\tb"})",
  };
  for (const char* arguments : refused)
    EXPECT_EQ(call("main", "http|fetch", arguments)->kind, CommandAnswer::Kind::Error) << arguments;
  // Given straight to HttpClient, which must refuse the header itself and not depend on the checks
  // made on a page's arguments.
  HttpRequest smuggled{"POST", "https://api.quelb.pt/x", {{"Content-Length", "5"}}, {}};
  EXPECT_FALSE(HttpClient(HttpScope("api.quelb.pt"), transport_).send(smuggled));
  // The fake records a request before looking up its answer, so an empty list means that nothing
  // got as far as the transport.
  EXPECT_TRUE(transport_->requests.empty());

  transport_->answer("https://api.quelb.pt/api/tavro2d/v1/telemetry", testing::ok_text("{\"ok\":true}"));
  // A request takes three calls: fetch returns a rid, fetch_send takes it and returns the status
  // with the rid for the body, and fetch_read_body returns the body as raw bytes.
  auto rid = call("main", "http|fetch",
                  R"({"method":"POST","url":"https://api.quelb.pt/api/tavro2d/v1/telemetry",
                      "headers":{"Content-Type":"application/json"},"body":"e30="})");
  ASSERT_EQ(rid->kind, CommandAnswer::Kind::Json) << rid->error;
  auto sent = call("main", "http|fetch_send", R"({"rid":)" + rid->json + "}");
  ASSERT_EQ(sent->kind, CommandAnswer::Kind::Json) << sent->error;
  Json answer = Json::parse(sent->json);
  EXPECT_EQ(answer["status"], 200);
  auto body = call("main", "http|fetch_read_body", R"({"rid":)" + dump_json(answer["rid"]) + "}");
  ASSERT_EQ(body->kind, CommandAnswer::Kind::Bytes);
  EXPECT_EQ(std::string(body->bytes->begin(), body->bytes->end()), "{\"ok\":true}");
  // The three calls together make a single network request.
  ASSERT_EQ(transport_->requests.size(), 1u);
  EXPECT_EQ(transport_->requests[0].method, "POST");
  // The page gave the body as base64; the transport must get it decoded.
  EXPECT_EQ(std::string(transport_->requests[0].body.begin(), transport_->requests[0].body.end()), "{}");
}

TEST_F(ShellIpc, ServicesRegisterInOrderWithTheirPageScripts) {
  auto names = platform_.service_names();
  // Must hold before the next line, where begin() + 6 would otherwise run past the end. Only the
  // first six names are compared, so more may follow them.
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"dialog", "shell", "opener", "http", "updater", "process"}));
  auto scripts = platform_.page_scripts();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_NE(scripts[0].find("window.alert"), std::string::npos);
  EXPECT_NE(scripts[1].find("shell|open"), std::string::npos);
  EXPECT_NE(scripts[2].find("opener|open_url"), std::string::npos);

  // The key contains a quote on purpose: it must come out escaped in the script, or it would end
  // the string literal early.
  std::string bridge = fill_ipc_bridge("linux", "k\"ey</script>", "", false);
  EXPECT_NE(bridge.find(R"(const key = "k\"ey</script>";)"), std::string::npos);
  EXPECT_NE(bridge.find("const pollEvents = false;"), std::string::npos);
  // No placeholder may be left, or the page would send its name in place of the key.
  EXPECT_EQ(bridge.find("__TAVRO_KEY__"), std::string::npos);
}

}  // namespace
}  // namespace tavro::shell
