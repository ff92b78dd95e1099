/*
 * Caches encoded pages in a hash map beside a deque of the same keys in order of use. Each key
 * stands once in both, and bytes_ is the sum of the buffer sizes held. A hit moves its key to the
 * back; put inserts there and evicts from the front until both limits hold.
 */
#include "app/state/geometry_cache.hpp"

#include <algorithm>
#include <bit>
#include <functional>

namespace tavro::app {

bool GeometryCacheKey::operator==(const GeometryCacheKey& other) const {
  // Comparing bits keeps equality in step with the hash: 0.0 and -0.0 are different keys, and a
  // NaN equals itself, which == on doubles would deny.
  return doc_id == other.doc_id && page_index == other.page_index && version == other.version &&
         std::bit_cast<std::uint64_t>(tolerance) == std::bit_cast<std::uint64_t>(other.tolerance);
}

std::size_t GeometryCacheKeyHash::operator()(const GeometryCacheKey& key) const {
  std::size_t hash = std::hash<std::string>{}(key.doc_id);
  const auto mix = [&hash](std::uint64_t value) {
    hash ^= std::hash<std::uint64_t>{}(value) + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
  };
  mix(key.page_index);
  mix(key.version);
  mix(std::bit_cast<std::uint64_t>(key.tolerance));
  return hash;
}

double effective_tolerance(double requested) { return requested > 0 ? requested : 0.0; }

GeometryCache::GeometryCache(std::size_t capacity, std::size_t byte_budget)
    : capacity_(capacity), byte_budget_(byte_budget) {
  map_.reserve(capacity);
}

std::optional<GeometryBuffer> GeometryCache::get(const GeometryCacheKey& key) {
  if (map_.empty()) return std::nullopt;
  const auto it = map_.find(key);
  if (it == map_.end()) return std::nullopt;
  touch(key);
  return it->second;
}

void GeometryCache::put(const GeometryCacheKey& key, GeometryBuffer buffer) {
  // Removing the old entry first takes its bytes off the total and its key out of order_, so
  // neither counts twice.
  erase(key);
  const std::size_t size = buffer ? buffer->size() : 0;
  if (size > byte_budget_) return;
  map_.emplace(key, std::move(buffer));
  order_.push_back(key);
  bytes_ += size;
  while ((map_.size() > capacity_ || bytes_ > byte_budget_) && !order_.empty()) {
    // Copied, since erase removes the deque element that front() refers to.
    const GeometryCacheKey oldest = order_.front();
    erase(oldest);
  }
}

void GeometryCache::erase(const GeometryCacheKey& key) {
  const auto it = map_.find(key);
  if (it == map_.end()) return;
  if (it->second) bytes_ -= it->second->size();
  map_.erase(it);
  order_.erase(std::find(order_.begin(), order_.end(), key));
}

void GeometryCache::touch(const GeometryCacheKey& key) {
  const auto it = std::find(order_.begin(), order_.end(), key);
  if (it != order_.end()) order_.erase(it);
  order_.push_back(key);
}

}  // namespace tavro::app
