// Node signs at a level, packed 64 to a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gridlux/KiDataSet.h"

// Bit k of word k / 64 is set when the value of node beginNodeId + k is strictly below the level
// (a value equal to it, above it or not a number leaves it clear). The crossing-cell scan reads
// these words; the cells' marching-case query reads the same signs as a bit vector.
class KxNodeSignWords {
 public:
  // Signs of the nodes [beginNodeId, beginNodeId + numNodes) at level; returns how many values
  // equal the level.
  std::size_t compute(const KiScalardSetI& values, std::size_t beginNodeId, std::size_t numNodes,
                      double level);
  // The signs of the last compute as a bit vector of numNodes bits.
  void unpack(std::vector<bool>& bits, std::size_t numNodes) const;

  // Null while empty.
  const std::uint64_t* data() const { return m_words.empty() ? nullptr : m_words.data(); }

 private:
  std::vector<std::uint64_t> m_words;
};
