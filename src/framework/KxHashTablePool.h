// Node pool of the chained hash table: blocks of raw nodes kept until the pool dies.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "framework/KxLargeArray.h"

// Node must be trivially constructible storage with a `next` pointer. Free nodes form a stack;
// a node is either on the free list or owned by the table that acquired it. The free list's
// capacity always covers every owned node, so release never allocates.
template <typename Node>
class KxHashTablePool {
 public:
  KxHashTablePool() = default;
  KxHashTablePool(const KxHashTablePool&) = delete;
  KxHashTablePool& operator=(const KxHashTablePool&) = delete;
  ~KxHashTablePool() = default;

  // Makes sure at least n nodes are free, allocating one block of exactly the shortfall.
  // On allocation failure the pool is unchanged.
  void reserve(std::size_t n) {
    if (m_free.size() >= n) return;
    commitBlock(prepareBlock(n - m_free.size()));
  }

  // Pops the last free node; the free list must not be empty.
  Node* acquire() {
    Node* node = m_free.back();
    m_free.pop_back();
    return node;
  }

  void release(Node* node) { m_free.push_back(node); }

  // Puts every node of every block back on the free list, block by block in allocation order.
  void releaseAll() noexcept {
    m_free.clear();
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
      for (std::size_t i = 0; i < m_blockSizes[b]; ++i) m_free.push_back(m_blocks[b].get() + i);
    }
  }

  // A block allocated but not yet handed to the pool. Large blocks are asked for huge pages.
  struct Block {
    KxLargeArray<Node> nodes;
    std::size_t count = 0;
  };

  // The two halves of reserve, so that a reset can allocate before it changes anything.
  // prepareBlock allocates a block of count nodes (none for 0) and the list room to hold it;
  // commitBlock never fails.
  Block prepareBlock(std::size_t count) {
    Block block;
    if (count == 0) return block;
    block.nodes = kxMakeLargeArray<Node>(count);
    block.count = count;
    m_blocks.reserve(m_blocks.size() + 1);
    m_blockSizes.reserve(m_blockSizes.size() + 1);
    m_free.reserve(m_numOwned + count);
    return block;
  }
  void commitBlock(Block block) noexcept {
    if (block.count == 0) return;
    for (std::size_t i = 0; i < block.count; ++i) {
      block.nodes[i].next = nullptr;
      m_free.push_back(&block.nodes[i]);
    }
    m_blocks.push_back(std::move(block.nodes));
    m_blockSizes.push_back(block.count);
    m_numOwned += block.count;
  }

  std::size_t getNumFree() const { return m_free.size(); }
  // Sum of the block sizes.
  std::size_t getNumOwned() const { return m_numOwned; }
  const std::vector<std::size_t>& getBlockSizes() const { return m_blockSizes; }

 private:
  std::vector<Node*> m_free;
  std::vector<KxLargeArray<Node>> m_blocks;
  std::vector<std::size_t> m_blockSizes;
  std::size_t m_numOwned = 0;
};
