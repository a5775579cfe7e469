// Node pool of the chained hash table: blocks of raw nodes kept until the pool dies.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "framework/KxLargeArray.h"

// Node must be trivially constructible storage with a `next` pointer. A node is free or owned by
// the table that acquired it. The free nodes are the released ones, a stack whose capacity always
// covers every owned node (so release never allocates), and the fresh ones: every node from a
// cursor to the end of the blocks, handed out in block order once the stack is empty. releaseAll
// only moves the cursor back to the first node, so emptying a large table costs nothing per node.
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
    if (getNumFree() >= n) return;
    commitBlock(prepareBlock(n - getNumFree()));
  }

  // The last released node, else the next fresh one; some node must be free.
  Node* acquire() {
    if (!m_free.empty()) {
      Node* node = m_free.back();
      m_free.pop_back();
      return node;
    }
    while (m_freshIndex == m_blockSizes[m_freshBlock]) {
      ++m_freshBlock;
      m_freshIndex = 0;
    }
    --m_numFresh;
    return m_blocks[m_freshBlock].get() + m_freshIndex++;
  }

  void release(Node* node) { m_free.push_back(node); }

  // Frees every node: all become fresh again.
  void releaseAll() noexcept {
    m_free.clear();
    m_freshBlock = 0;
    m_freshIndex = 0;
    m_numFresh = m_numOwned;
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
  // The block's nodes join the fresh ones (after the cursor, since blocks are only appended).
  // They stay unwritten (the table links a node when it acquires it), so a large block costs no
  // pages until its nodes are used.
  void commitBlock(Block block) noexcept {
    if (block.count == 0) return;
    m_blocks.push_back(std::move(block.nodes));
    m_blockSizes.push_back(block.count);
    m_numOwned += block.count;
    m_numFresh += block.count;
  }

  std::size_t getNumFree() const { return m_free.size() + m_numFresh; }
  // Sum of the block sizes.
  std::size_t getNumOwned() const { return m_numOwned; }
  const std::vector<std::size_t>& getBlockSizes() const { return m_blockSizes; }

 private:
  std::vector<Node*, KxLargeAllocator<Node*>> m_free;
  std::vector<KxLargeArray<Node>> m_blocks;
  std::vector<std::size_t> m_blockSizes;
  std::size_t m_numOwned = 0;
  // The fresh nodes: node m_freshIndex of block m_freshBlock and every node after it.
  std::size_t m_freshBlock = 0;
  std::size_t m_freshIndex = 0;
  std::size_t m_numFresh = 0;
};
