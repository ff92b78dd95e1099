#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "core/geometry/page_geometry.hpp"
#include "tools/fixtures/geometry_sheets.hpp"

namespace tavro {
namespace {

class HeldPart : public GeometryRecords {
 public:
  explicit HeldPart(std::function<void()> on_record) : on_record_(std::move(on_record)) {}
  void record(GeomPrimitive&&) override { on_record_(); }

 private:
  std::function<void()> on_record_;
};

// Counts the parts handed out and not yet appended. The first part filled on a pool thread waits
// there until the walking thread has filled three parts of its own: a slow part, which every part
// made after it waits for.
class SlowFirstPartSink : public GeometrySink {
 public:
  void fonts(std::vector<GeomFont>) override {}
  void record(GeomPrimitive&&) override {}
  std::unique_ptr<GeometryRecords> new_part(std::size_t) override {
    std::unique_lock lock(mutex_);
    most_outstanding = std::max(most_outstanding, ++outstanding_);
    const bool on_walker = std::this_thread::get_id() == walker_;
    if (on_walker && ++walker_parts_ >= 3) released_.notify_all();
    const bool hold = !on_walker && !held_one_;
    held_one_ |= hold;
    return std::make_unique<HeldPart>([this, hold, waited = false]() mutable {
      if (!hold || std::exchange(waited, true)) return;
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return walker_parts_ >= 3; });
    });
  }
  void append(std::unique_ptr<GeometryRecords>) override {
    std::lock_guard lock(mutex_);
    --outstanding_;
  }

  std::size_t most_outstanding = 0;

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  const std::thread::id walker_ = std::this_thread::get_id();
  std::size_t outstanding_ = 0, walker_parts_ = 0;
  bool held_one_ = false;
};

TEST(GeometryStream, PartsWaitingForASlowOneStayBounded) {
  constexpr int kThreads = 2;
  const tbb::global_control workers(tbb::global_control::max_allowed_parallelism, kThreads);
  const Page page = fixtures::polyline_sheet(200'000);
  SlowFirstPartSink sink;
  stream_page_geometry(page, 0, sink, GeomFonts::Embedded, 256);
  // Eight parts per thread waiting to be joined, and the last one, which the walking thread fills.
  EXPECT_LE(sink.most_outstanding, 8u * kThreads + 1);
}

}  // namespace
}  // namespace tavro
