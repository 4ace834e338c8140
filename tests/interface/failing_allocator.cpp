#include "interface/failing_allocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// The allocation that takes this from 1 to 0 fails.
std::atomic<int64_t> allocations_until_failure{0};

void* allocate(size_t size, std::align_val_t alignment = std::align_val_t{16}) noexcept {
  if (allocations_until_failure-- == 1) return nullptr;
  void* block = nullptr;
  return posix_memalign(&block, static_cast<size_t>(alignment), size) == 0 ? block : nullptr;
}

void* or_throw(void* block) { return block ? block : throw std::bad_alloc(); }

}  // namespace

void rizid::fail_allocation(int nth) { allocations_until_failure = nth; }
bool rizid::allocation_has_failed() { return allocations_until_failure.exchange(0) <= 0; }

void* operator new(size_t size) { return or_throw(allocate(size)); }
void* operator new(size_t size, std::align_val_t align) { return or_throw(allocate(size, align)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate(size, align);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
