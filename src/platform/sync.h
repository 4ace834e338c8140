// The ways in which the encoder's threads wait for each other.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace rizid {

// Counting semaphore. Releases beyond the maximum are lost.
class Semaphore {
 public:
  Semaphore(int initial, int maximum) : count_(initial), maximum_(maximum) {}

  void acquire();
  void release();

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  int count_;
  const int maximum_;
};

// Auto-reset event: a set that arrives before the wait is kept, and each wait consumes it.
class Event {
 public:
  void set() { signalled_.release(); }
  void wait() { signalled_.acquire(); }

 private:
  Semaphore signalled_{0, 1};
};

// A rising position that any number of threads can wait for. What a thread wrote before it
// published a position is visible to those whose wait for it has returned.
class Progress {
 public:
  explicit Progress(int start = 0) : position_(start) {}

  // Only while nobody waits.
  void reset(int start = 0) { position_.store(start, std::memory_order_relaxed); }
  int position() const { return position_.load(std::memory_order_acquire); }

  void publish(int position);
  void wait_until(int target) const {
    if (position() < target) block_until(target);
  }

 private:
  void block_until(int target) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable advanced_;
  std::atomic<int> position_;
};

// The number of processors; at least 1.
int processor_count();

}  // namespace rizid
