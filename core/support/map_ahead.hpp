#pragma once

#include <cstddef>
#include <vector>

namespace tavro {

// Maps the pages of [begin, begin + length) in, writable, without writing to them: the kernel's
// clearing of fresh pages then happens on the calling thread instead of on the first write. The
// bytes stay as they are; does nothing where the system cannot.
void map_pages_ahead(void* begin, std::size_t length);

// For a list sized far ahead and filled one item at a time: maps in the pages of its next 2 MiB in
// one call each time the list reaches them, where a fault per page costs far more than the zeroing
// the kernel does anyway.
template <class Item>
void map_list_ahead(std::vector<Item>& list) {
  constexpr std::size_t kStretch = (std::size_t{2} << 20) / sizeof(Item);
  if (list.size() % kStretch != 0 || list.capacity() - list.size() < kStretch) return;
  map_pages_ahead(list.data() + list.size(), kStretch * sizeof(Item));
}

}  // namespace tavro
