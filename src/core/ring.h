#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace rizid {

// A first-in, first-out queue of pointers that never allocates after its construction.
template <class T>
class Ring {
 public:
  explicit Ring(size_t capacity) : slots_(capacity) {}

  void push(T& item) {
    assert(count_ < slots_.size());
    slots_[(front_ + count_++) % slots_.size()] = &item;
  }

  // Null when the ring is empty.
  T* pop() {
    if (count_ == 0) return nullptr;
    T* const item = slots_[front_];
    front_ = (front_ + 1) % slots_.size();
    --count_;
    return item;
  }

 private:
  std::vector<T*> slots_;
  size_t front_ = 0;
  size_t count_ = 0;
};

}  // namespace rizid
