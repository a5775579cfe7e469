// Large arrays asked to be backed by huge pages: the cell octree's build and tree, the
// isosurface engine's stores and result lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/PoPreferences.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Ranges that kxAdviseHugePages advises.
constexpr std::size_t kxLargeArrayThreshold = std::size_t(4) << 20;

// Advises the whole 2 MiB pages inside [p, p + bytes) for transparent huge pages when the range
// reaches kxLargeArrayThreshold (Linux; nothing elsewhere), for storage the caller does not
// allocate itself. Pages already written keep their size.
inline void kxAdviseHugePages(const void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
  if (p == nullptr || bytes < kxLargeArrayThreshold) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (begin + huge - 1) / huge * huge;
  const std::uintptr_t end = (begin + bytes) / huge * huge;
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// A block of bytes bytes in a mapping of its own, aligned to 2 MiB and advised for transparent
// huge pages; bytes rounded up to whole 2 MiB pages, the size to unmap, goes to mapped. Null for
// fewer than kxMappedArrayThreshold bytes and off Linux: the caller allocates otherwise. Released
// blocks are kept for reuse up to the cache's bound in all (KxMappedCache) and unmapped beyond:
// a build's arrays, released and asked for again by the next build of the same sizes, neither
// fault nor get cleared by the kernel again, and are never handed out in pieces that fault anew.
constexpr std::size_t kxMappedArrayThreshold = std::size_t(1) << 20;
// The bound of KxMappedCache in MiB unless GRIDLUX_MAPPED_CACHE_MB (0: keep nothing) is set.
constexpr int kxMappedCacheDefaultMiB = 256;

// A new mapping of bytes (a multiple of 2 MiB) aligned to 2 MiB, with prot: one huge page more is
// mapped, then the ends outside the aligned block unmapped. Null when the system maps nothing.
inline void* kxMapAligned(std::size_t bytes, int prot, int flags) {
#if defined(__linux__)
  constexpr std::size_t huge = std::size_t(2) << 20;
  void* raw = mmap(nullptr, bytes + huge, prot, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t first = (begin + huge - 1) / huge * huge;
  if (first > begin) munmap(raw, first - begin);
  // The tail past the block: begin + huge - first bytes, at least one.
  munmap(reinterpret_cast<void*>(first + bytes), begin + huge - first);
  return reinterpret_cast<void*>(first);
#else
  (void)bytes;
  (void)prot;
  (void)flags;
  return nullptr;
#endif
}

// Released mappings of kxMapLarge kept for reuse: a bounded pool of whole 2 MiB pages that keeps
// the pages resident, at most getBound() bytes (read once, GRIDLUX_MAPPED_CACHE_MB). Every
// operation may be called from any thread.
class KxMappedCache {
 public:
  static KxMappedCache& instance() {
    // Never destroyed: blocks are released also during static destruction.
    static KxMappedCache* cache = new KxMappedCache(readBound(), true);
    return *cache;
  }
  // The mappings of kxMapMedium (whole kxMediumUnit units), within the same bound.
  static KxMappedCache& medium() {
    static KxMappedCache* cache = new KxMappedCache(readBound(), false);
    return *cache;
  }

  // A kept block of exactly bytes (a multiple of 2 MiB): the start of the smallest kept block that
  // holds it, whose rest stays kept. When no block holds it but the kept blocks add up to it, the
  // cache of whole 2 MiB pages moves them into one new range (compose). Null otherwise.
  void* take(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t best = m_blocks.size();
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
      if (m_blocks[b].bytes >= bytes &&
          (best == m_blocks.size() || m_blocks[b].bytes < m_blocks[best].bytes))
        best = b;
    }
    if (best == m_blocks.size()) return m_composes ? compose(bytes) : nullptr;
    Block& block = m_blocks[best];
    char* p = block.begin;
    if (block.bytes == bytes) {
      m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(best));
    } else {
      block.begin += bytes;
      block.bytes -= bytes;
    }
    m_kept -= bytes;
    return p;
  }

  // Keeps [p, p + bytes) (whole 2 MiB pages of kxMapLarge), joined with its kept neighbours while
  // the whole stays within the bound; the oldest kept blocks are unmapped while more than
  // the bound would be kept. A block larger than the bound is unmapped at once.
  void give(void* p, std::size_t bytes) noexcept {
    Block block{static_cast<char*>(p), bytes};
    if (bytes > m_bound) {
      unmap(block);
      return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t b = 0; b < m_blocks.size();) {
      if ((m_blocks[b].begin + m_blocks[b].bytes == block.begin ||
           block.begin + block.bytes == m_blocks[b].begin) &&
          block.bytes + m_blocks[b].bytes <= m_bound) {
        block.begin = std::min(block.begin, m_blocks[b].begin);
        block.bytes += m_blocks[b].bytes;
        m_kept -= m_blocks[b].bytes;
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(b));
      } else {
        ++b;
      }
    }
    while (m_kept + block.bytes > m_bound && !m_blocks.empty()) {
      unmap(m_blocks.front());
      m_kept -= m_blocks.front().bytes;
      m_blocks.erase(m_blocks.begin());
    }
    try {
      m_blocks.push_back(block);
      m_kept += block.bytes;
    } catch (...) {
      unmap(block);
    }
  }

  // Unmaps every kept block.
  void clear() noexcept {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Block& block : m_blocks) unmap(block);
    m_blocks.clear();
    m_kept = 0;
  }

  std::size_t getBound() const { return m_bound; }

  std::size_t getKeptBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_kept;
  }

 private:
  struct Block {
    char* begin;
    std::size_t bytes;
  };

  KxMappedCache(std::size_t bound, bool composes) : m_bound(bound), m_composes(composes) {}
  static std::size_t readBound() {
    return static_cast<std::size_t>(std::clamp(
               PoPreferences::getInt("GRIDLUX_MAPPED_CACHE_MB", kxMappedCacheDefaultMiB), 0, 1024))
           << 20;
  }

  static void unmap(const Block& block) noexcept {
#if defined(__linux__)
    munmap(block.begin, block.bytes);
#else
    (void)block;
#endif
  }

  // Moves kept blocks, largest first, into a new 2 MiB-aligned range of bytes (called with the
  // mutex held): their pages keep their frames, so the range is resident without a fault or a
  // clearing by the kernel. A block that spans several kernel mappings moves 2 MiB at a time.
  // When the kernel refuses a move, what was moved stays kept as one block and the rest of the
  // range goes: null, as when the kept blocks do not add up to bytes.
  char* compose(std::size_t bytes) {
#if defined(__linux__) && defined(MREMAP_FIXED)
    constexpr std::size_t huge = std::size_t(2) << 20;
    if (bytes == 0 || bytes % huge != 0 || m_kept < bytes || bytes > SIZE_MAX - huge)
      return nullptr;
    // The blocks largest first; m_blocks itself stays oldest first.
    std::vector<std::size_t> order(m_blocks.size());
    for (std::size_t b = 0; b < order.size(); ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      return m_blocks[a].bytes > m_blocks[b].bytes;
    });
    char* const range = static_cast<char*>(kxMapAligned(bytes, PROT_NONE, MAP_NORESERVE));
    if (range == nullptr) return nullptr;
    std::size_t moved = 0;
    for (std::size_t b : order) {
      if (moved == bytes) break;
      Block& block = m_blocks[b];
      const std::size_t length = std::min(block.bytes, bytes - moved);
      const std::size_t done = move(block.begin, length, range + moved);
      block.begin += done;
      block.bytes -= done;
      m_kept -= done;
      moved += done;
      if (done != length) break;
    }
    m_blocks.erase(std::remove_if(m_blocks.begin(), m_blocks.end(),
                                  [](const Block& b) { return b.bytes == 0; }),
                   m_blocks.end());
    if (moved == bytes) return range;
    if (moved < bytes) munmap(range + moved, bytes - moved);
    if (moved != 0) {
      try {
        m_blocks.push_back(Block{range, moved});
        m_kept += moved;
      } catch (...) {
        munmap(range, moved);
      }
    }
    return nullptr;
#else
    (void)bytes;
    return nullptr;
#endif
  }

#if defined(__linux__) && defined(MREMAP_FIXED)
  // Moves [from, from + length) (whole 2 MiB pages) to to, whole or else 2 MiB at a time; returns
  // the bytes moved from the front.
  static std::size_t move(char* from, std::size_t length, char* to) noexcept {
    constexpr std::size_t huge = std::size_t(2) << 20;
    if (mremap(from, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED)
      return length;
    std::size_t done = 0;
    while (done < length &&
           mremap(from + done, huge, huge, MREMAP_MAYMOVE | MREMAP_FIXED, to + done) != MAP_FAILED)
      done += huge;
    return done;
  }
#endif

  const std::size_t m_bound;
  // Whether take may compose blocks: those of whole, aligned 2 MiB pages.
  const bool m_composes;
  mutable std::mutex m_mutex;
  // Oldest first.
  std::vector<Block> m_blocks;
  std::size_t m_kept = 0;
};

inline void* kxMapLarge(std::size_t bytes, std::size_t& mapped) {
  mapped = 0;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t huge = std::size_t(2) << 20;
  if (bytes < kxMappedArrayThreshold) return nullptr;
  if (bytes > SIZE_MAX - 2 * huge) throw std::bad_alloc();
  const std::size_t rounded = (bytes + huge - 1) / huge * huge;
  if (void* kept = KxMappedCache::instance().take(rounded)) {
    mapped = rounded;
    return kept;
  }
  void* block = kxMapAligned(rounded, PROT_READ | PROT_WRITE, 0);
  if (block == nullptr) throw std::bad_alloc();
  madvise(block, rounded, MADV_HUGEPAGE);
  mapped = rounded;
  return block;
#else
  (void)bytes;
  return nullptr;
#endif
}

// From a page on, arrays come from the caches: scratch that the module's worker threads size anew
// on every run would otherwise come from their heaps, which grow and shrink a 4 KiB page fault at
// a time.
constexpr std::size_t kxPooledThreshold = std::size_t(4) << 10;
constexpr std::size_t kxMediumUnit = std::size_t(4) << 10;

// A block of bytes bytes rounded up to whole kxMediumUnit units, kept by KxMappedCache::medium()
// or carved from the start of a new 2 MiB block of kxMapLarge, whose rest the medium cache keeps
// for the next blocks: medium blocks so share huge pages, one page fault for many blocks rather
// than one per 4 KiB page. The rounded size goes to mapped.
inline void* kxMapMedium(std::size_t bytes, std::size_t& mapped) {
  mapped = 0;
#if defined(__linux__)
  const std::size_t rounded = (bytes + kxMediumUnit - 1) / kxMediumUnit * kxMediumUnit;
  void* p = KxMappedCache::medium().take(rounded);
  if (p == nullptr) {
    std::size_t chunk = 0;
    p = kxMapLarge(std::max(rounded, kxMappedArrayThreshold), chunk);
    if (p == nullptr) {
      p = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
    } else if (chunk > rounded) {
      KxMappedCache::medium().give(static_cast<char*>(p) + rounded, chunk - rounded);
    }
  }
  mapped = rounded;
  return p;
#else
  (void)bytes;
  return nullptr;
#endif
}

// Storage of kxMakeLargeArray, KxLargeAllocator and the engines' per-run arrays. A block of
// kxPooledThreshold bytes or more is a mapping of its own, kept for reuse when released: from
// kxMappedArrayThreshold bytes on, whole 2 MiB pages advised for transparent huge pages
// (kxMapLarge); below, whole 4 KiB units carved from such pages (kxMapMedium). A run that releases
// its arrays and a new extractor that asks for the same sizes again so find their pages resident:
// the heap's trimming and its own mappings of large blocks, which depend on what the process did
// before, never hand them back to the kernel in between. Smaller blocks come from malloc.

// Bytes of the mapping that kxAllocateLarge(bytes) takes: 0 for a heap block.
inline std::size_t kxPooledBytes(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t huge = std::size_t(2) << 20;
  if (bytes < kxPooledThreshold || bytes > SIZE_MAX - 2 * huge) return 0;
  if (bytes >= kxMappedArrayThreshold) return (bytes + huge - 1) / huge * huge;
  return (bytes + kxMediumUnit - 1) / kxMediumUnit * kxMediumUnit;
#else
  (void)bytes;
  return 0;
#endif
}

// A block of bytes bytes, mapped or reused as kxPooledBytes says (its size to mapped), else
// null with mapped 0.
inline void* kxMapPooled(std::size_t bytes, std::size_t& mapped) {
  mapped = 0;
  if (kxPooledBytes(bytes) == 0) return nullptr;
  if (bytes >= kxMappedArrayThreshold) return kxMapLarge(bytes, mapped);
  return kxMapMedium(bytes, mapped);
}

// Gives a block of kxMapPooled (mapped: its mapping's size) back to its cache.
inline void kxReleaseMapped(void* p, std::size_t mapped) noexcept {
  // Blocks of kxMapLarge are whole 2 MiB pages; those of kxMapMedium reach 1 MiB at most.
  if (mapped > kxMappedArrayThreshold) {
    KxMappedCache::instance().give(p, mapped);
  } else {
    KxMappedCache::medium().give(p, mapped);
  }
}

// Uninitialised storage for bytes bytes; throws std::bad_alloc when none is left. Released by
// kxReleaseLarge with the same bytes.
inline void* kxAllocateLarge(std::size_t bytes) {
  std::size_t mapped = 0;
  void* p = kxMapPooled(bytes, mapped);
  if (p == nullptr) p = std::malloc(bytes != 0 ? bytes : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

inline void kxReleaseLarge(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  const std::size_t mapped = kxPooledBytes(bytes);
  if (mapped != 0) {
    kxReleaseMapped(p, mapped);
  } else {
    std::free(p);
  }
}

// Destroys the count elements of an array of kxMakeLargeArray and releases it (mapped: the size
// of its own mapping, kept by KxMappedCache, else 0).
template <typename T>
struct KxLargeArrayDeleter {
  std::size_t count = 0;
  std::size_t mapped = 0;
  void operator()(T* p) const {
    std::destroy_n(p, count);
    if (mapped != 0) {
      kxReleaseMapped(p, mapped);
      return;
    }
    std::free(p);
  }
};

template <typename T>
using KxLargeArray = std::unique_ptr<T[], KxLargeArrayDeleter<T>>;

// n default-initialised elements (trivial types stay unwritten), on the storage of
// kxAllocateLarge.
template <typename T>
KxLargeArray<T> kxMakeLargeArray(std::size_t n) {
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  std::size_t mapped = 0;
  void* block = kxMapPooled(n * sizeof(T), mapped);
  if (block == nullptr) block = kxAllocateLarge(n * sizeof(T));
  T* p = static_cast<T*>(block);
  try {
    std::uninitialized_default_construct_n(p, n);
  } catch (...) {
    KxLargeArrayDeleter<T>{0, mapped}(p);
    throw;
  }
  return KxLargeArray<T>(p, KxLargeArrayDeleter<T>{n, mapped});
}

// The same; kept as the name of arrays that callers want in mappings of their own once large.
template <typename T>
KxLargeArray<T> kxMakeMappedArray(std::size_t n) {
  return kxMakeLargeArray<T>(n);
}

// The unused end of the mapping of array (kxMakeMappedArray), from the first 64-byte boundary at
// least 64 bytes past its elements, so that no load reaching past the last element meets it; an
// empty range for an array on the heap. The range lives as long as the array; its huge pages are
// resident once the elements before them are written.
template <typename T>
std::pair<void*, std::size_t> kxMappedTail(const KxLargeArray<T>& array) {
  const KxLargeArrayDeleter<T>& deleter = array.get_deleter();
  if (!array || deleter.mapped == 0) return {nullptr, 0};
  constexpr std::size_t gap = 64;
  const std::size_t used = (deleter.count * sizeof(T) + 2 * gap - 1) / gap * gap;
  if (used >= deleter.mapped) return {nullptr, 0};
  return {reinterpret_cast<char*>(array.get()) + used, deleter.mapped - used};
}

// The same storage for standard containers: kxPooledBytes maps the same sizes every time, so n
// tells deallocate how p was allocated.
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
  void deallocate(T* p, std::size_t n) { kxReleaseLarge(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const KxLargeAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const KxLargeAllocator<U>&) const {
    return false;
  }
};

// The name of the same storage for containers that callers want in mappings once large.
template <typename T>
struct KxMappedAllocator : KxLargeAllocator<T> {
  KxMappedAllocator() = default;
  template <typename U>
  KxMappedAllocator(const KxMappedAllocator<U>&) {}
  template <typename U>
  struct rebind {
    using other = KxMappedAllocator<U>;
  };
};

// Storage's allocator, with elements that resize leaves default-initialised: a vector of a
// trivial type grows without writing, so the threads that fill it are the first to touch its pages.
template <typename T, template <typename> class Storage>
struct KxUninitAllocator : Storage<T> {
  template <typename U>
  struct rebind {
    using other = KxUninitAllocator<U, Storage>;
  };
  KxUninitAllocator() = default;
  template <typename U>
  KxUninitAllocator(const KxUninitAllocator<U, Storage>&) {}
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using KxLargeUninitAllocator = KxUninitAllocator<T, KxLargeAllocator>;
template <typename T>
using KxMappedUninitAllocator = KxUninitAllocator<T, KxMappedAllocator>;

// Vectors on that storage.
template <typename T>
using KxLargeUninitVector = std::vector<T, KxLargeUninitAllocator<T>>;
template <typename T>
using KxMappedUninitVector = std::vector<T, KxMappedUninitAllocator<T>>;

// Blocks of any size, 64-byte aligned, carved one after another from 2 MiB mappings of kxMapLarge
// (whole pages advised for huge pages, so that blocks read together share few TLB entries),
// released all together by release or the destructor. The first heapBytes handed out come from
// the heap, so that a small pool maps no 2 MiB page; so does everything off Linux. When the pool
// expects expectedBlocks blocks, the last ones that would start a chunk come from the heap too
// when the blocks left, at the mean size so far, fill less than half a chunk (whose huge page
// would be resident whole).
// A block larger than a quarter of a chunk gets a mapping (or a heap block) of its own. Spare
// ranges given by addSpare (memory owned elsewhere, such as the resident end of another array's
// mapping) serve the blocks that fit them before any chunk is mapped. allocate may be called from
// several threads at once.
class KxBlockPool {
 public:
  static constexpr std::size_t s_alignment = 64;
  static constexpr std::size_t s_chunkBytes = std::size_t(2) << 20;

  explicit KxBlockPool(std::size_t heapBytes, std::size_t expectedBlocks = 0)
      : m_heapBytes(heapBytes), m_expectedBlocks(expectedBlocks) {}
  ~KxBlockPool() { release(); }
  KxBlockPool(const KxBlockPool&) = delete;
  KxBlockPool& operator=(const KxBlockPool&) = delete;

  // At least bytes bytes, unwritten; throws std::bad_alloc when none are left.
  void* allocate(std::size_t bytes) {
    if (bytes > SIZE_MAX - s_chunkBytes) throw std::bad_alloc();
    bytes = std::max<std::size_t>(1, (bytes + s_alignment - 1) / s_alignment) * s_alignment;
    std::lock_guard<std::mutex> lock(m_mutex);
    void* p = nullptr;
    if (static_cast<std::size_t>(m_end - m_next) >= bytes || takeSpare(bytes)) {
      p = m_next;
      m_next += bytes;
    } else if (m_handedOut + bytes > m_heapBytes && (bytes > s_chunkBytes / 4 || !isTail(bytes))) {
      p = map(bytes);
    }
    if (p == nullptr) {
      m_heapBlocks.reserve(m_heapBlocks.size() + 1);
      p = ::operator new(bytes, std::align_val_t(s_alignment));
      m_heapBlocks.push_back(p);
    }
    m_handedOut += bytes;
    ++m_numBlocks;
    return p;
  }

  // Adds [begin, begin + bytes) (64-byte aligned) to the spare ranges: memory the pool does not
  // own, which must outlive its blocks. Not concurrent with allocate.
  void addSpare(void* begin, std::size_t bytes) {
    if (begin == nullptr || bytes < s_alignment) return;
    m_spares.push_back(Mapping{begin, bytes});
  }

  // Releases every block; the mappings go to KxMappedCache, the spare ranges are dropped. Not
  // concurrent with allocate.
  void release() noexcept {
    for (void* p : m_heapBlocks) ::operator delete(p, std::align_val_t(s_alignment));
    for (const Mapping& m : m_mappings) KxMappedCache::instance().give(m.begin, m.bytes);
    m_heapBlocks.clear();
    m_mappings.clear();
    m_spares.clear();
    m_next = m_end = nullptr;
    m_handedOut = 0;
    m_numBlocks = 0;
  }

  // Bytes handed out so far, heap and mapped.
  std::size_t getHandedOut() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handedOut;
  }

 private:
  struct Mapping {
    void* begin;
    std::size_t bytes;
  };

  // Makes the first spare range that holds bytes the free part (the rest of the one before is
  // left unused); false when none does.
  bool takeSpare(std::size_t bytes) {
    for (std::size_t s = 0; s < m_spares.size(); ++s) {
      if (m_spares[s].bytes < bytes) continue;
      m_next = static_cast<char*>(m_spares[s].begin);
      m_end = m_next + m_spares[s].bytes;
      m_spares.erase(m_spares.begin() + static_cast<std::ptrdiff_t>(s));
      return true;
    }
    return false;
  }

  // Whether the blocks expected after one of bytes, at the mean size with it, fill less than half
  // a chunk.
  bool isTail(std::size_t bytes) const {
    if (m_expectedBlocks == 0) return false;
    if (m_expectedBlocks <= m_numBlocks + 1) return true;
    const std::size_t mean = std::max<std::size_t>(1, (m_handedOut + bytes) / (m_numBlocks + 1));
    return m_expectedBlocks - m_numBlocks - 1 < s_chunkBytes / 2 / mean;
  }

  // bytes from a new chunk (the rest of which serves the next blocks) or, past a quarter of a
  // chunk, from a mapping of its own; null when kxMapLarge maps nothing.
  void* map(std::size_t bytes) {
    const bool own = bytes > s_chunkBytes / 4;
    std::size_t mapped = 0;
    m_mappings.reserve(m_mappings.size() + 1);
    void* p = kxMapLarge(own ? bytes : s_chunkBytes, mapped);
    if (p == nullptr) return nullptr;
    m_mappings.push_back(Mapping{p, mapped});
    if (!own) {
      m_next = static_cast<char*>(p) + bytes;
      m_end = static_cast<char*>(p) + mapped;
    }
    return p;
  }

  const std::size_t m_heapBytes;
  const std::size_t m_expectedBlocks;
  mutable std::mutex m_mutex;
  std::vector<void*> m_heapBlocks;
  std::vector<Mapping> m_mappings;
  // Ranges not yet used, owned elsewhere.
  std::vector<Mapping> m_spares;
  // The free part of the last chunk or spare range.
  char* m_next = nullptr;
  char* m_end = nullptr;
  std::size_t m_handedOut = 0;
  std::size_t m_numBlocks = 0;
};

// Releases an array of kxMakeZeroedArray: unmaps it (mapped: its mapping's size) or frees it.
struct KxZeroedDeleter {
  std::size_t mapped = 0;
  template <typename T>
  void operator()(T* p) const {
    static_assert(std::is_trivially_destructible<T>::value, "nothing to destroy");
#if defined(__linux__)
    if (mapped != 0) {
      munmap(static_cast<void*>(p), mapped);
      return;
    }
#endif
    ::operator delete(static_cast<void*>(p), std::align_val_t(KxBlockPool::s_alignment));
  }
};

template <typename T>
using KxZeroedArray = std::unique_ptr<T[], KxZeroedDeleter>;

// n elements of a trivially destructible type whose bytes are all zero, 64-byte aligned. On Linux
// a mapping of their own whose pages become resident when first written: a table of which few
// entries are written costs few pages.
template <typename T>
KxZeroedArray<T> kxMakeZeroedArray(std::size_t n) {
  static_assert(alignof(T) <= KxBlockPool::s_alignment, "64-byte alignment at most");
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  const std::size_t bytes = std::max<std::size_t>(1, n * sizeof(T));
  std::size_t mapped = 0;
  void* p = nullptr;
#if defined(__linux__)
  p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  mapped = bytes;
#else
  p = ::operator new(bytes, std::align_val_t(KxBlockPool::s_alignment));
  std::memset(p, 0, bytes);
#endif
  // Trivially default-constructible types keep their zero bytes.
  T* array = static_cast<T*>(p);
  std::uninitialized_default_construct_n(array, n);
  return KxZeroedArray<T>(array, KxZeroedDeleter{mapped});
}
