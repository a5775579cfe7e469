// Node signs as words. This file sees no implementation of the data-set interface on purpose: the
// compiler then calls get plainly instead of guessing a target, a guess whose slow path sent the
// loop's values through the stack on every node.
#include "isovalue/KxNodeSignWords.h"

#include <algorithm>

namespace {

// Index of the lowest set bit; word must not be 0.
unsigned countTrailingZeros(std::uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_ctzll(word));
#else
  unsigned n = 0;
  for (; (word & 1u) == 0; word >>= 1) ++n;
  return n;
#endif
}

}  // namespace

std::size_t KxNodeSignWords::compute(const KiScalardSetI& values, std::size_t beginNodeId,
                                     std::size_t numNodes, double level) {
  m_words.resize((numNodes + 63) / 64);
  std::size_t numEqual = 0;
  for (std::size_t w = 0; w < m_words.size(); ++w) {
    const std::size_t first = beginNodeId + 64 * w;
    const std::size_t count = std::min<std::size_t>(64, beginNodeId + numNodes - first);
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < count; ++j) {
      const double value = values.get(first + j);
      word |= static_cast<std::uint64_t>(value < level) << j;
      numEqual += value == level ? 1 : 0;
    }
    m_words[w] = word;
  }
  return numEqual;
}

void KxNodeSignWords::unpack(std::vector<bool>& bits, std::size_t numNodes) const {
  // Nodes below the level come in runs: clear everything at once, then fill each run of set bits
  // of the words.
  bits.assign(numNodes, false);
  const auto begin = bits.begin();
  for (std::size_t w = 0; w < m_words.size(); ++w) {
    std::uint64_t word = m_words[w];
    std::size_t bit = 64 * w;
    while (word != 0) {
      const unsigned zeros = countTrailingZeros(word);
      word >>= zeros;
      bit += zeros;
      const unsigned ones = word == ~std::uint64_t{0} ? 64u : countTrailingZeros(~word);
      std::fill(begin + static_cast<std::ptrdiff_t>(bit),
                begin + static_cast<std::ptrdiff_t>(bit + ones), true);
      bit += ones;
      word = ones == 64 ? 0 : word >> ones;
    }
  }
}
