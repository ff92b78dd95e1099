#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/model/primitive.hpp"

namespace tavro {

// The primitives of a sheet or layer. Copies share one store, so sheets made from one decoding and
// copies of a document hold their primitives once. Reading never copies; any change to a list whose
// store is shared first gives the list a store of its own, so no other list sees it. A reference or
// iterator a change returned may change the list only until the list is next copied.
// Reading goes through the const accessors alone, so reading a list never copies it, on any thread;
// changes go through edit() and the few adders below, and another thread must not use the same list
// meanwhile. Different lists, copies included, may be used on different threads at once.
class PrimitiveList {
 public:
  using value_type = Primitive;
  using size_type = std::size_t;
  using const_iterator = std::vector<Primitive>::const_iterator;

  PrimitiveList() = default;
  PrimitiveList(std::vector<Primitive> primitives);
  PrimitiveList(std::initializer_list<Primitive> primitives) : PrimitiveList(std::vector<Primitive>(primitives)) {}

  const std::vector<Primitive>& vector() const { return store_ ? *store_ : no_primitives(); }
  operator const std::vector<Primitive>&() const { return vector(); }

  const_iterator begin() const { return vector().begin(); }
  const_iterator end() const { return vector().end(); }
  std::size_t size() const { return vector().size(); }
  bool empty() const { return vector().empty(); }
  std::size_t capacity() const { return vector().capacity(); }
  const Primitive* data() const { return vector().data(); }
  const Primitive& operator[](std::size_t index) const { return vector()[index]; }
  const Primitive& at(std::size_t index) const { return vector().at(index); }
  const Primitive& front() const { return vector().front(); }
  const Primitive& back() const { return vector().back(); }

  // The list's own vector, to change.
  std::vector<Primitive>& edit();
  void push_back(Primitive primitive) { edit().push_back(std::move(primitive)); }
  template <typename... Args>
  Primitive& emplace_back(Args&&... args) {
    return edit().emplace_back(std::forward<Args>(args)...);
  }
  void reserve(std::size_t count) { edit().reserve(count); }
  void clear() { store_.reset(); }

  bool shares_with(const PrimitiveList& other) const { return store_ != nullptr && store_ == other.store_; }

  friend bool operator==(const PrimitiveList& a, const PrimitiveList& b) {
    return a.store_ == b.store_ || a.vector() == b.vector();
  }
  friend bool operator==(const PrimitiveList& a, const std::vector<Primitive>& b) { return a.vector() == b; }

 private:
  static const std::vector<Primitive>& no_primitives();

  std::shared_ptr<std::vector<Primitive>> store_;  // null for a list that never held anything
};

}  // namespace tavro
