/*
 * The store's once_flag makes concurrent first callers wait for one encoding; the returned
 * reference lives as long as the store.
 */
#include "core/model/shared_bytes.hpp"

#include "core/support/base64.hpp"

namespace tavro {

const std::string& SharedBytes::base64() const {
  std::call_once(store_->encoded, [store = store_.get()] { store->base64 = base64_encode(store->bytes); });
  return store_->base64;
}

}  // namespace tavro
