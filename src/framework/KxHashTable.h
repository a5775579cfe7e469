// Chained hash table with prime bucket counts, a node pool and an action on equal keys.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/KxHashTablePool.h"

// The fixed table of bucket-count primes shared by every instance.
struct KxHashTablePrimes {
  static constexpr std::size_t COUNT = 120;
  static const std::uint64_t VALUES[COUNT];

  // One entry above the first adequate prime: 0 to 4969 expected items give 6053, 4970 to 6053
  // give 7187, anything above 1300021 gives 1500007.
  static std::size_t getBucketCount(std::size_t expected);
};

// T is the item (a key with payload, compared with ==); H is the hash functor returning a 32-bit
// value, taken modulo the bucket count. Items are stored at the head of their bucket's chain, so
// iteration visits buckets in index order and, within a chain, later insertions first. Nodes come
// from a pool that survives resets. One thread at a time.
template <typename T, typename H>
class KxHashTable {
 public:
  struct Node {
    alignas(T) unsigned char storage[sizeof(T)];
    Node* next;

    T& item() { return *std::launder(reinterpret_cast<T*>(storage)); }
    const T& item() const { return *std::launder(reinterpret_cast<const T*>(storage)); }
  };

  // A position: the node, its predecessor in the chain (null at the head) and its bucket slot.
  template <bool IsConst>
  class Position {
   public:
    using Item = std::conditional_t<IsConst, const T, T>;

    Node* node = nullptr;
    Node* previous = nullptr;
    Node** bucket = nullptr;

    Position() = default;
    Position(Node* n, Node* p, Node** b) : node(n), previous(p), bucket(b) {}
    template <bool C = IsConst, typename = std::enable_if_t<C>>
    Position(const Position<false>& o) : node(o.node), previous(o.previous), bucket(o.bucket) {}

    Item& operator*() const { return node->item(); }
    Item* operator->() const { return &node->item(); }

    // Next node of the chain, else the head of the next non-empty bucket; the end marker in the
    // extra slot stops the scan, and advancing the end position stays there.
    Position& operator++() {
      previous = node;
      node = node->next;
      if (node == nullptr) {
        previous = nullptr;
        do {
          ++bucket;
        } while (*bucket == nullptr);
        node = *bucket;
      }
      return *this;
    }

    friend bool operator==(const Position& a, const Position& b) { return a.node == b.node; }
    friend bool operator!=(const Position& a, const Position& b) { return a.node != b.node; }
  };
  using iterator = Position<false>;
  using const_iterator = Position<true>;

  // Called by insert when an equal item is already stored, with that item's position.
  class FoundAction {
   public:
    FoundAction() = default;
    FoundAction(const FoundAction&) = default;
    FoundAction& operator=(const FoundAction&) = default;
    virtual ~FoundAction() = default;
    virtual void onFound(iterator& position) { (void)position; }
  };

  using Pool = KxHashTablePool<Node>;

  // loadFactor: free nodes prepared per bucket at a reset; growthFactor: a dry pool grows by
  // its size times this, plus one.
  KxHashTable(float loadFactor, float growthFactor)
      : m_loadFactor(loadFactor), m_growthFactor(growthFactor) {}
  KxHashTable(const KxHashTable&) = delete;
  KxHashTable& operator=(const KxHashTable&) = delete;
  ~KxHashTable() { destroyItems(); }

  // Empties the table and sizes it for about `expected` items. The bucket array is kept when its
  // size does not change. Everything that can fail is allocated first, so a failed allocation
  // leaves the table as it was.
  void reset(std::size_t expected) {
    const std::size_t count = KxHashTablePrimes::getBucketCount(expected);
    KxLargeArray<Node*> buckets;
    std::unique_ptr<Node> marker;
    if (count != m_numBuckets) {
      buckets = kxMakeLargeArray<Node*>(count + 1);
      marker.reset(new Node);
    }
    const auto wanted = static_cast<std::size_t>(static_cast<float>(count) * m_loadFactor);
    const std::size_t owned = m_pool.getNumOwned();
    typename Pool::Block block = m_pool.prepareBlock(wanted > owned ? wanted - owned : 0);

    destroyItems();
    if (buckets) {
      m_buckets = std::move(buckets);
      m_endMarker = std::move(marker);
      m_endMarker->next = m_endMarker.get();
      m_buckets[count] = m_endMarker.get();
      m_numBuckets = count;
    }
    std::fill(m_buckets.get(), m_buckets.get() + count, nullptr);
    m_pool.releaseAll();
    m_pool.commitBlock(std::move(block));
    m_numElements = 0;
    m_last = iterator();
  }

  // Makes sure that n more items can be added without the pool growing.
  void reserve(std::size_t n) { m_pool.reserve(n); }

  // Adds item unless an equal one is stored; in that case calls action.onFound with the stored
  // item's position (also the last position) and returns false. A table never reset is reset
  // for 0 items first.
  bool insert(const T& item, FoundAction& action) {
    bool inserted = false;
    insertNode(item, &action, inserted);
    return inserted;
  }

  // The same with the table's own action, which does nothing; returns the new node's position or
  // the equal stored item's, and whether the item was added.
  std::pair<iterator, bool> insert(const T& item) {
    findOrInsert(item);
    return {m_last, m_lastInserted};
  }

  // The same insertion for callers that only need the stored item: the equal one already stored
  // or the new copy, and whether the item was added. The last position is kept as by insert.
  std::pair<T*, bool> findOrInsert(const T& item) {
    bool inserted = false;
    Node* node = insertNode(item, nullptr, inserted);
    m_lastInserted = inserted;
    return {&node->item(), inserted};
  }

  // Unlinks the item at position and returns its node to the pool. A position whose node is no
  // longer linked where it says (erased, or the table changed under it) is a caller error.
  void erase(const iterator& position) {
    const bool linked = isLinked(position);
    assert(linked && "KxHashTable::erase through a stale position");
    if (!linked) return;
    Node* node = position.node;
    if (position.previous != nullptr) {
      position.previous->next = node->next;
    } else {
      *position.bucket = node->next;
    }
    destroyItem(node);
    node->next = nullptr;
    m_pool.release(node);
    --m_numElements;
  }

  iterator begin() { return firstPosition<iterator>(); }
  iterator end() { return endPosition<iterator>(); }
  const_iterator begin() const { return const_cast<KxHashTable*>(this)->begin(); }
  const_iterator end() const { return const_cast<KxHashTable*>(this)->end(); }

  std::size_t size() const { return m_numElements; }
  // 0 until the first reset.
  std::size_t getNumBuckets() const { return m_numBuckets; }
  // Position found or created by the last insertion.
  const iterator& getLastPosition() const { return m_last; }
  // Result of the last insertion made through the position-returning form.
  bool isLastInserted() const { return m_lastInserted; }
  const Pool& getPool() const { return m_pool; }
  float getLoadFactor() const { return m_loadFactor; }
  float getGrowthFactor() const { return m_growthFactor; }

 private:
  // The insertion behind every form; a null action stands for the table's own, which does
  // nothing. Returns the node holding the item and sets the last position member by member, so
  // that no caller reads back a position just written as a whole.
  Node* insertNode(const T& item, FoundAction* action, bool& inserted) {
    if (m_numBuckets == 0) reset(0);
    // The bucket count is a prime below 2^32, so a 32-bit remainder gives the same slot.
    Node** slot = m_buckets.get() + static_cast<std::uint32_t>(m_hash(item)) %
                                        static_cast<std::uint32_t>(m_numBuckets);
    Node* previous = nullptr;
    for (Node* n = *slot; n != nullptr; n = n->next) {
      if (n->item() == item) {
        m_last.node = n;
        m_last.previous = previous;
        m_last.bucket = slot;
        inserted = false;
        if (action != nullptr) action->onFound(m_last);
        return n;
      }
      previous = n;
    }
    if (m_pool.getNumFree() == 0) {
      m_pool.reserve(
          static_cast<std::size_t>(static_cast<float>(m_pool.getNumOwned()) * m_growthFactor) + 1);
    }
    Node* node = m_pool.acquire();
    try {
      ::new (static_cast<void*>(node->storage)) T(item);
    } catch (...) {
      m_pool.release(node);
      throw;
    }
    ++m_numElements;
    node->next = *slot;
    *slot = node;
    m_last.node = node;
    m_last.previous = nullptr;
    m_last.bucket = slot;
    inserted = true;
    return node;
  }

  template <typename It>
  It firstPosition() {
    if (m_numBuckets == 0) return It();
    Node** slot = m_buckets.get();
    while (*slot == nullptr) ++slot;
    return It(*slot, nullptr, slot);
  }

  template <typename It>
  It endPosition() {
    if (m_numBuckets == 0) return It();
    return It(m_endMarker.get(), nullptr, m_buckets.get() + m_numBuckets);
  }

  bool isLinked(const iterator& p) const {
    if (m_numBuckets == 0 || p.node == nullptr || p.node == m_endMarker.get()) return false;
    std::less<Node* const*> before;
    if (before(p.bucket, m_buckets.get()) || !before(p.bucket, m_buckets.get() + m_numBuckets)) {
      return false;
    }
    return p.previous != nullptr ? p.previous->next == p.node : *p.bucket == p.node;
  }

  static void destroyItem(Node* node) {
    if constexpr (!std::is_trivially_destructible_v<T>) node->item().~T();
    (void)node;
  }

  void destroyItems() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (std::size_t b = 0; b < m_numBuckets; ++b) {
        for (Node* n = m_buckets[b]; n != nullptr; n = n->next) destroyItem(n);
      }
    }
  }

  float m_loadFactor;
  float m_growthFactor;
  iterator m_last;
  bool m_lastInserted = false;
  std::size_t m_numElements = 0;
  std::size_t m_numBuckets = 0;
  // On the storage of kxMakeLargeArray, which keeps large arrays for the next table.
  KxLargeArray<Node*> m_buckets;
  std::unique_ptr<Node> m_endMarker;
  H m_hash;
  Pool m_pool;
};
