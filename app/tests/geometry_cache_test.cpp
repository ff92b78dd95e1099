/*
 * Checks GeometryCache against its two limits, six entries and 1,000 bytes, and checks what makes
 * two keys equal. Each test puts small tagged buffers and then asks for keys, and since a
 * successful get also refreshes its key, the order of the calls is part of each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/state/geometry_cache.hpp"

namespace tavro::app {
namespace {

GeometryCacheKey key(std::size_t page, std::uint64_t version = 0, double tolerance = 0.5) {
  return {"doc", page, version, tolerance};
}

// A buffer of size bytes of tag, in two pieces when it has two bytes or more.
GeometryBuffer buffer(std::uint8_t tag, std::size_t size = 1) {
  BytePieces pieces;
  // An odd size puts the extra byte in the second piece: 1 gives lengths 0 and 1, and 1001 gives
  // 500 and 501.
  for (const std::size_t length : {size / 2, size - size / 2}) {
    auto bytes = std::make_unique<std::uint8_t[]>(length);
    std::fill_n(bytes.get(), length, tag);
    pieces.add(std::move(bytes), length);
  }
  return std::make_shared<const BytePieces>(std::move(pieces));
}

TEST(GeometryCache, EvictsTheLeastRecentlyUsedBeyondSix) {
  GeometryCache cache(6, 1000);
  // One byte each, so the seven buffers stay far below the byte budget and the entry limit alone
  // pushes page 0 out.
  for (std::size_t page = 0; page < 7; ++page) cache.put(key(page), buffer(static_cast<std::uint8_t>(page)));
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_FALSE(cache.get(key(0)));
  for (std::size_t page = 1; page < 7; ++page) ASSERT_TRUE(cache.get(key(page))) << page;
}

TEST(GeometryCache, AHitMakesTheKeyMostRecent) {
  GeometryCache cache(6, 1000);
  for (std::size_t page = 0; page < 6; ++page) cache.put(key(page), buffer(0));  // A..F
  ASSERT_TRUE(cache.get(key(0)));                                               // A
  cache.put(key(6), buffer(0));                                                 // G
  EXPECT_TRUE(cache.get(key(0)));
  EXPECT_FALSE(cache.get(key(1)));  // B was the least recent
}

TEST(GeometryCache, PuttingAnExistingKeyReplacesAndRefreshesIt) {
  GeometryCache cache(6, 1000);
  for (std::size_t page = 0; page < 6; ++page) cache.put(key(page), buffer(0));
  // Page 0 was the oldest. Putting it again must move it to the front as well as swap its buffer,
  // which leaves page 1 as the next to go.
  cache.put(key(0), buffer(9));
  EXPECT_EQ(cache.size(), 6u);
  cache.put(key(6), buffer(0));
  const auto replaced = cache.get(key(0));
  ASSERT_TRUE(replaced);
  EXPECT_EQ((*replaced)->joined()[0], 9);
  EXPECT_FALSE(cache.get(key(1)));
}

TEST(GeometryCache, EvictsTheLeastRecentlyUsedBeyondTheByteBudget) {
  GeometryCache cache(6, 1000);
  cache.put(key(0), buffer(0, 400));
  cache.put(key(1), buffer(1, 400));
  ASSERT_TRUE(cache.get(key(0)));
  cache.put(key(2), buffer(2, 400));  // 1,200 bytes: the least recent (1) goes
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.bytes(), 800u);
  EXPECT_FALSE(cache.get(key(1)));
  EXPECT_TRUE(cache.get(key(0)));
  // 800 bytes less the old 400 plus the new 100 makes 500.
  cache.put(key(0), buffer(9, 100));  // a replaced buffer's bytes are given back
  EXPECT_EQ(cache.bytes(), 500u);
}

TEST(GeometryCache, ABufferOverTheWholeBudgetIsNotKept) {
  GeometryCache cache(6, 1000);
  cache.put(key(0), buffer(0, 10));
  cache.put(key(1), buffer(1, 1001));
  EXPECT_FALSE(cache.get(key(1)));
  EXPECT_TRUE(cache.get(key(0)));  // the others stay
  // One byte over the budget, so the new buffer is refused, but the entry already under that key
  // goes too and the cache ends empty.
  cache.put(key(0), buffer(0, 1001));
  EXPECT_FALSE(cache.get(key(0)));  // nor is the key's older buffer answered in its place
  EXPECT_EQ(cache.bytes(), 0u);
}

TEST(GeometryCache, KeysDifferByVersionAndByToleranceBits) {
  GeometryCache cache(6, 1000);
  cache.put(key(0, 0, 0.5), buffer(1));
  EXPECT_FALSE(cache.get(key(0, 1, 0.5)));
  // This is the next double above 0.5. It must miss, so tolerances are matched exactly and not
  // within some margin.
  EXPECT_FALSE(cache.get(key(0, 0, 0.5000000000000001)));
  EXPECT_TRUE(cache.get(key(0, 0, 0.5)));
}

TEST(GeometryCache, NonPositiveAndNanTolerancesShareOneKey) {
  GeometryCache cache(6, 1000);
  cache.put(key(0, 0, effective_tolerance(0)), buffer(1));
  for (double requested : {-1.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::infinity()}) {
    const double tolerance = effective_tolerance(requested);
    // Keys go by the bits of the tolerance, so a -0.0 would miss the entry stored for 0 although
    // the two compare equal. NaN is the reverse problem: it doesn't even equal itself. Mapping
    // them all to one value first avoids both.
    EXPECT_FALSE(std::signbit(tolerance)) << requested;
    EXPECT_TRUE(cache.get(key(0, 0, tolerance))) << requested;
  }
  EXPECT_EQ(cache.size(), 1u);
  // A positive tolerance passes through unchanged.
  EXPECT_EQ(effective_tolerance(0.25), 0.25);
}

}  // namespace
}  // namespace tavro::app
