#include "core/model/primitive_list.hpp"

#include <atomic>

namespace tavro {

PrimitiveList::PrimitiveList(std::vector<Primitive> primitives) {
  if (!primitives.empty()) store_ = std::make_shared<std::vector<Primitive>>(std::move(primitives));
}

std::vector<Primitive>& PrimitiveList::edit() {
  if (!store_) {
    store_ = std::make_shared<std::vector<Primitive>>();
  } else if (store_.use_count() == 1) {
    // Sole owner: whatever another thread did with the store before letting it go comes before
    // this change.
    std::atomic_thread_fence(std::memory_order_acquire);
  } else {
    store_ = std::make_shared<std::vector<Primitive>>(*store_);
  }
  return *store_;
}

const std::vector<Primitive>& PrimitiveList::no_primitives() {
  static const std::vector<Primitive> none;
  return none;
}

}  // namespace tavro
