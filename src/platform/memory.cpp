#include "platform/memory.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>

namespace rizid {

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
  return block;
}

void free_mem(void* block) { ::operator delete (block, std::align_val_t{kMemoryAlignment}); }

}  // namespace rizid
