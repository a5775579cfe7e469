// Node signs as words. This file sees no implementation of the data-set interface on purpose: the
// compiler then calls get plainly instead of guessing a target, a guess whose slow path sent the
// loop's values through the stack on every node.
#include "isovalue/KxNodeSignWords.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxIdRunReader.h"
#include "framework/KxParallel.h"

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

// Words per task of the parallel loops. Tasks own whole words, so none shares a bit-vector word
// with another either (64 is a multiple of its word size).
constexpr std::size_t kWordsPerTask = 256;

// body(block, firstWord, endWord) over the blocks of kWordsPerTask words of [0, numWords).
template <typename Body>
void forWordBlocks(std::size_t numWords, bool parallel, const Body& body) {
  const std::size_t numBlocks = (numWords + kWordsPerTask - 1) / kWordsPerTask;
  auto run = [&](std::size_t first, std::size_t end) {
    for (std::size_t b = first; b < end; ++b) {
      body(b, b * kWordsPerTask, std::min(numWords, (b + 1) * kWordsPerTask));
    }
  };
  if (!parallel || numBlocks < 2) {
    run(0, numBlocks);
    return;
  }
  tbb::auto_partitioner partitioner;
  KxParallel::parallelFor(
      tbb::blocked_range<std::size_t>(0, numBlocks, 1),
      [&run](const tbb::blocked_range<std::size_t>& r) { run(r.begin(), r.end()); }, partitioner);
}

}  // namespace

std::size_t KxNodeSignWords::compute(const KiScalardSetI& values, std::size_t beginNodeId,
                                     std::size_t numNodes, double level, bool parallel) {
  // A view that reads runs of ids fills a word's values at once.
  if (const auto* runs = dynamic_cast<const KxValueRunReader<double>*>(&values)) {
    return computeAll(
        [runs, beginNodeId](std::size_t first, std::size_t count, double* buffer) {
          runs->getRun(beginNodeId + first, count, buffer);
          return static_cast<const double*>(buffer);
        },
        numNodes, level, parallel);
  }
  return computeAll(
      [&](std::size_t first, std::size_t count, double* buffer) {
        for (std::size_t j = 0; j < count; ++j) buffer[j] = values.get(beginNodeId + first + j);
        return static_cast<const double*>(buffer);
      },
      numNodes, level, parallel);
}

std::size_t KxNodeSignWords::compute(const double* values, std::size_t numNodes, double level,
                                     bool parallel) {
  return computeAll([values](std::size_t first, std::size_t, double*) { return values + first; },
                    numNodes, level, parallel);
}

template <typename WordValues>
std::size_t KxNodeSignWords::computeAll(const WordValues& wordValues, std::size_t numNodes,
                                        double level, bool parallel) {
  m_words.resize((numNodes + 63) / 64);
  if (!parallel) return computeWords(wordValues, numNodes, level, 0, m_words.size());
  // One count per block, summed afterwards.
  std::vector<std::size_t> numEqual((m_words.size() + kWordsPerTask - 1) / kWordsPerTask, 0);
  forWordBlocks(m_words.size(), true, [&](std::size_t block, std::size_t first, std::size_t end) {
    numEqual[block] = computeWords(wordValues, numNodes, level, first, end);
  });
  std::size_t total = 0;
  for (std::size_t n : numEqual) total += n;
  return total;
}

template <typename WordValues>
std::size_t KxNodeSignWords::computeWords(const WordValues& wordValues, std::size_t numNodes,
                                          double level, std::size_t firstWord,
                                          std::size_t endWord) {
  std::size_t numEqual = 0;
  double buffer[64];
  for (std::size_t w = firstWord; w < endWord; ++w) {
    const std::size_t first = 64 * w;
    const std::size_t count = std::min<std::size_t>(64, numNodes - first);
    const double* values = wordValues(first, count, buffer);
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < count; ++j) {
      const double value = values[j];
      word |= static_cast<std::uint64_t>(value < level) << j;
      numEqual += value == level ? 1 : 0;
    }
    m_words[w] = word;
  }
  return numEqual;
}

void KxNodeSignWords::unpack(std::vector<bool>& bits, std::size_t numNodes, bool parallel) const {
  // Nodes below the level come in runs: clear everything at once, then fill each run of set bits
  // of the words.
  bits.assign(numNodes, false);
  forWordBlocks(m_words.size(), parallel, [&](std::size_t, std::size_t first, std::size_t end) {
    unpackWords(bits, first, end);
  });
}

void KxNodeSignWords::unpackWords(std::vector<bool>& bits, std::size_t firstWord,
                                  std::size_t endWord) const {
  const auto begin = bits.begin();
  for (std::size_t w = firstWord; w < endWord; ++w) {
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
