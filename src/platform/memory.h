// Aligned, uninitialised arrays that release themselves, and the allocation-failure exception.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>

namespace rizid {

// A cache line, which covers the 16 bytes that aligned SSE2 accesses need.
inline constexpr size_t kMemoryAlignment = 64;

// printf into `buffer`, cut to fit.
void format_message(std::span<char> buffer, const char* format, ...);

// Throws a `const char*`: "Could not allocate memory: <name>". The text stays valid until the same
// thread's next allocation failure.
[[noreturn]] void report_alloc_failure(const char* name);

// A block of as many bytes as the product of `factors`, or null when that is 0. A product that
// overflows or cannot be had is reported under `name`.
void* allocate_aligned(std::initializer_list<size_t> factors, const char* name);
void free_mem(void* block);

struct FreeMem {
  void operator()(void* block) const { free_mem(block); }
};

template <class T>
using AlignedArray = std::unique_ptr<T[], FreeMem>;

// Equally long rows in one block.
template <class T>
struct Array2D {
  AlignedArray<T> elements;
  size_t columns = 0;

  T* operator[](size_t row) const { return elements.get() + row * columns; }
};

// Equally large 2-D layers in one block.
template <class T>
struct Array3D {
  Array2D<T> rows;
  size_t rows_per_layer = 0;

  T* row(size_t layer, size_t index) const { return rows[layer * rows_per_layer + index]; }
};

template <class T>
AlignedArray<T> allocate_array(std::initializer_list<size_t> factors, const char* name) {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kMemoryAlignment);
  return AlignedArray<T>(static_cast<T*>(allocate_aligned(factors, name)));
}

template <class T>
AlignedArray<T> get_mem1Dnew(size_t count, const char* name = "get_mem1Dnew") {
  return allocate_array<T>({count, sizeof(T)}, name);
}

template <class T>
Array2D<T> get_mem2D(size_t rows, size_t columns) {
  return {allocate_array<T>({rows, columns, sizeof(T)}, "get_mem"), columns};
}

template <class T>
Array3D<T> get_mem3D(size_t layers, size_t rows, size_t columns) {
  return {{allocate_array<T>({layers, rows, columns, sizeof(T)}, "get_mem"), columns}, rows};
}

}  // namespace rizid
