#include "platform/memory.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace rizid {
namespace {

// Asks for transparent huge pages over the whole 2 MB pages that a large block covers, where the
// system offers them (Linux does, when asked). A picture's planes are then faulted in 2 MB at a
// time rather than 4 KB, and the TLB reaches much further into them.
void advise_huge_pages(void* block, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (bytes < 2 * kHugePage) return;
  const auto first = reinterpret_cast<uintptr_t>(block);
  const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (first + bytes) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace

void format_message(std::span<char> buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  va_end(arguments);
}

void report_alloc_failure(const char* name) {
  thread_local char text[300];
  format_message(text, "Could not allocate memory: %s", name);
  throw static_cast<const char*>(text);
}

void* allocate_aligned(std::initializer_list<size_t> factors, const char* name) {
  size_t bytes = 1;
  for (const size_t factor : factors) {
    if (factor == 0) return nullptr;
    if (bytes > PTRDIFF_MAX / factor) report_alloc_failure(name);
    bytes *= factor;
  }
  void* const block = ::operator new (bytes, std::align_val_t{kMemoryAlignment}, std::nothrow);
  if (!block) report_alloc_failure(name);
  advise_huge_pages(block, bytes);
  return block;
}

void free_mem(void* block) { ::operator delete (block, std::align_val_t{kMemoryAlignment}); }

}  // namespace rizid
