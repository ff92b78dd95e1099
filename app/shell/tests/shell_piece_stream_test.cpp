#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <string>

#include "app/shell/core/piece_stream.hpp"

namespace tavro::shell {
namespace {

// Everything the stream gives until its end.
std::string read_to_end(const PieceStream& stream) {
  std::string text;
  char buffer[65536];
  for (;;) {
    pollfd readable{stream.socket(), POLLIN, 0};
    poll(&readable, 1, -1);
    const ssize_t got = recv(stream.socket(), buffer, sizeof buffer, 0);
    if (got == 0) return text;
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
  }
}

TEST(PieceWritersTest, TheReaderGetsThePiecesInOrderAndTheirEnd) {
  PieceWriters writers;
  auto stream = writers.start([](const std::function<void(std::string_view)>& piece) {
    for (int i = 0; i < 50'000; ++i) piece(std::to_string(i) + ",");
  });
  ASSERT_TRUE(stream) << stream.error();
  std::string expected;
  for (int i = 0; i < 50'000; ++i) expected += std::to_string(i) + ",";
  EXPECT_EQ(read_to_end(**stream), expected);
  EXPECT_TRUE((*stream)->complete());
}

// Stopping ends a writer that waits for a reader who reads nothing; the answer is left unfinished.
TEST(PieceWritersTest, StopEndsAWriterWhoseReaderIsBehind) {
  PieceWriters writers;
  auto stream = writers.start([](const std::function<void(std::string_view)>& piece) {
    const std::string text(1 << 16, 'x');
    for (;;) piece(text);
  });
  ASSERT_TRUE(stream) << stream.error();
  pollfd written{(*stream)->socket(), POLLIN, 0};
  poll(&written, 1, -1);  // the writer is under way
  writers.stop();
  EXPECT_FALSE(read_to_end(**stream).empty());
  EXPECT_FALSE((*stream)->complete());
  EXPECT_FALSE(writers.start([](const std::function<void(std::string_view)>&) {}));
}

}  // namespace
}  // namespace tavro::shell
