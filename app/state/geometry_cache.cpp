#include "app/state/geometry_cache.hpp"

#include <algorithm>
#include <bit>
#include <functional>

namespace tavro::app {

bool GeometryCacheKey::operator==(const GeometryCacheKey& other) const {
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

GeometryCache::GeometryCache(std::size_t capacity) : capacity_(capacity) { map_.reserve(capacity); }

std::optional<GeometryBuffer> GeometryCache::get(const GeometryCacheKey& key) {
  if (map_.empty()) return std::nullopt;
  const auto it = map_.find(key);
  if (it == map_.end()) return std::nullopt;
  touch(key);
  return it->second;
}

void GeometryCache::put(const GeometryCacheKey& key, GeometryBuffer buffer) {
  const auto [it, inserted] = map_.insert_or_assign(key, std::move(buffer));
  if (inserted) order_.push_back(key);
  else touch(key);
  while (map_.size() > capacity_ && !order_.empty()) {
    map_.erase(order_.front());
    order_.pop_front();
  }
}

void GeometryCache::touch(const GeometryCacheKey& key) {
  const auto it = std::find(order_.begin(), order_.end(), key);
  if (it != order_.end()) order_.erase(it);
  order_.push_back(key);
}

}  // namespace tavro::app
