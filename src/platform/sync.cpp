/*
 * Waiters check their condition under the same mutex that guards its change, so a notification
 * cannot slip in between the check and the sleep.
 */
#include "platform/sync.h"

#include <algorithm>
#include <thread>

namespace rizid {

void Semaphore::acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

void Semaphore::release() {
  const std::lock_guard lock(mutex_);
  count_ = std::min(count_ + 1, maximum_);
  available_.notify_one();
}

void Progress::publish(int position) {
  const std::lock_guard lock(mutex_);
  // Pairs with the acquire load in position(), because wait_until may return without taking the
  // mutex.
  position_.store(position, std::memory_order_release);
  advanced_.notify_all();
}

void Progress::block_until(int target) const {
  std::unique_lock lock(mutex_);
  advanced_.wait(lock, [&] { return position() >= target; });
}

// hardware_concurrency gives 0 when the number is unknown.
int processor_count() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace rizid
