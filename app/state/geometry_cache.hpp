#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/support/byte_pieces.hpp"

namespace tavro::app {

using GeometryBuffer = std::shared_ptr<const BytePieces>;

// Identifies one encoded page: the tolerance is compared and hashed by its bit pattern.
struct GeometryCacheKey {
  std::string doc_id;
  std::size_t page_index = 0;
  std::uint64_t version = 0;
  double tolerance = 0;

  bool operator==(const GeometryCacheKey& other) const;
};

struct GeometryCacheKeyHash {
  std::size_t operator()(const GeometryCacheKey& key) const;
};

// The tolerance a geometry request works with: the value when above 0, else positive 0 (so negatives,
// negative zero and not-a-number all share one cache entry).
double effective_tolerance(double requested);

// The most recently used encoded pages, least recently used evicted first, within a count of entries
// and a total of buffer bytes (the bytes of every piece). Not thread-safe: AppState keeps it behind a
// mutex.
class GeometryCache {
 public:
  GeometryCache(std::size_t capacity, std::size_t byte_budget);

  // A hit makes the key the most recent; a miss changes nothing.
  std::optional<GeometryBuffer> get(const GeometryCacheKey& key);
  // Adds or replaces the key's buffer, makes it the most recent and evicts beyond the capacity or the
  // byte budget. A buffer larger than the whole budget is not kept (and the key's older one goes).
  void put(const GeometryCacheKey& key, GeometryBuffer buffer);

  std::size_t size() const { return map_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  void touch(const GeometryCacheKey& key);
  void erase(const GeometryCacheKey& key);

  std::deque<GeometryCacheKey> order_;  // least recently used at the front
  std::unordered_map<GeometryCacheKey, GeometryBuffer, GeometryCacheKeyHash> map_;
  std::size_t capacity_;
  std::size_t byte_budget_;
  std::size_t bytes_ = 0;
};

}  // namespace tavro::app
