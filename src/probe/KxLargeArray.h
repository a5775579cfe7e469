// Arrays of the cell octree's build and tree: large blocks asked to be backed by huge pages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// A block of at least kxLargeArrayThreshold bytes is aligned to 2 MiB and, on Linux, advised for
// transparent huge pages: a build writes every page of its arrays once, and one fault per 2 MiB
// instead of one per 4 KiB is most of the build's time on systems where faults are dear. Smaller
// blocks come from malloc. Blocks are released with free.
constexpr std::size_t kxLargeArrayThreshold = std::size_t(4) << 20;

// Uninitialised storage for bytes bytes; throws std::bad_alloc when none is left.
inline void* kxAllocateLarge(std::size_t bytes) {
  constexpr std::size_t huge = std::size_t(2) << 20;
  void* p = nullptr;
  if (bytes >= kxLargeArrayThreshold) {
    const std::size_t rounded = (bytes + huge - 1) / huge * huge;
    if (rounded >= bytes) p = std::aligned_alloc(huge, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
#endif
  } else {
    p = std::malloc(bytes != 0 ? bytes : 1);
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Destroys the count elements of an array of kxMakeLargeArray and frees it.
template <typename T>
struct KxLargeArrayDeleter {
  std::size_t count = 0;
  void operator()(T* p) const {
    std::destroy_n(p, count);
    std::free(p);
  }
};

template <typename T>
using KxLargeArray = std::unique_ptr<T[], KxLargeArrayDeleter<T>>;

// n default-initialised elements (trivial types stay unwritten).
template <typename T>
KxLargeArray<T> kxMakeLargeArray(std::size_t n) {
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  T* p = static_cast<T*>(kxAllocateLarge(n * sizeof(T)));
  try {
    std::uninitialized_default_construct_n(p, n);
  } catch (...) {
    std::free(p);
    throw;
  }
  return KxLargeArray<T>(p, KxLargeArrayDeleter<T>{n});
}

// The same storage for standard containers.
template <typename T>
struct KxLargeAllocator {
  using value_type = T;
  KxLargeAllocator() = default;
  template <typename U>
  KxLargeAllocator(const KxLargeAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(kxAllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <typename U>
  bool operator==(const KxLargeAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const KxLargeAllocator<U>&) const {
    return false;
  }
};
