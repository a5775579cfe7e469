// Node signs as words. This file sees no implementation of the data-set interface on purpose: the
// compiler then calls get plainly instead of guessing a target, a guess whose slow path sent the
// loop's values through the stack on every node.
#include "isovalue/KxNodeSignWords.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <tbb/blocked_range.h>
#include <tbb/partitioner.h>

#include "framework/KxIdRunReader.h"
#include "framework/KxParallel.h"
#include "framework/KxShiftIsovalue.h"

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

// Number of set bits.
unsigned countOnes(std::uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_popcountll(word));
#else
  unsigned n = 0;
  for (; word != 0; word &= word - 1) ++n;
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
  m_equalWords.resize(m_words.size());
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
    std::uint64_t equal = 0;
    std::size_t j = 0;
#if defined(__SSE2__)
    // Two values to a compare; the ordered compares are false on a NaN, as < and == are.
    const __m128d levels = _mm_set1_pd(level);
    for (; j + 4 <= count; j += 4) {
      const __m128d low = _mm_loadu_pd(values + j);
      const __m128d high = _mm_loadu_pd(values + j + 2);
      const auto below = static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(low, levels)) |
                                               _mm_movemask_pd(_mm_cmplt_pd(high, levels)) << 2);
      const auto same = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpeq_pd(low, levels)) |
                                              _mm_movemask_pd(_mm_cmpeq_pd(high, levels)) << 2);
      word |= static_cast<std::uint64_t>(below) << j;
      equal |= static_cast<std::uint64_t>(same) << j;
    }
#endif
    // Four values to a nibble: independent compares, no chain through every value.
    for (; j + 4 <= count; j += 4) {
      const double* v = values + j;
      const unsigned below =
          static_cast<unsigned>(v[0] < level) | static_cast<unsigned>(v[1] < level) << 1 |
          static_cast<unsigned>(v[2] < level) << 2 | static_cast<unsigned>(v[3] < level) << 3;
      const unsigned same =
          static_cast<unsigned>(v[0] == level) | static_cast<unsigned>(v[1] == level) << 1 |
          static_cast<unsigned>(v[2] == level) << 2 | static_cast<unsigned>(v[3] == level) << 3;
      word |= static_cast<std::uint64_t>(below) << j;
      equal |= static_cast<std::uint64_t>(same) << j;
    }
    for (; j < count; ++j) {
      word |= static_cast<std::uint64_t>(values[j] < level) << j;
      equal |= static_cast<std::uint64_t>(values[j] == level) << j;
    }
    m_words[w] = word;
    m_equalWords[w] = equal;
    numEqual += countOnes(equal);
  }
  return numEqual;
}

namespace {

// The smallest value above level and the largest below it in values[0, count), into above and
// below (left as they are without such values); hasAbove and hasBelow are set when there are.
// A value on the other side (or a NaN) offers an infinity, which changes neither extreme.
void findSignNeighbours(const double* values, std::size_t count, double level, bool& hasAbove,
                        bool& hasBelow, double& above, double& below) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  std::size_t j = 0;
#if defined(__SSE2__)
  // Four independent minima and maxima, two values to a compare: no chain through every value.
  // A minimum does not depend on the order its values are met in (zeros of either sign are
  // equal in every use of it).
  if (count >= 4) {
    const __m128d levels = _mm_set1_pd(level);
    const __m128d up = _mm_set1_pd(kInfinity);
    const __m128d down = _mm_set1_pd(-kInfinity);
    __m128d above0 = up;
    __m128d above1 = up;
    __m128d below0 = down;
    __m128d below1 = down;
    __m128d anyAbove = _mm_setzero_pd();
    __m128d anyBelow = _mm_setzero_pd();
    for (; j + 4 <= count; j += 4) {
      const __m128d low = _mm_loadu_pd(values + j);
      const __m128d high = _mm_loadu_pd(values + j + 2);
      const __m128d lowUp = _mm_cmpgt_pd(low, levels);
      const __m128d highUp = _mm_cmpgt_pd(high, levels);
      const __m128d lowDown = _mm_cmplt_pd(low, levels);
      const __m128d highDown = _mm_cmplt_pd(high, levels);
      above0 = _mm_min_pd(above0, _mm_or_pd(_mm_and_pd(lowUp, low), _mm_andnot_pd(lowUp, up)));
      above1 = _mm_min_pd(above1, _mm_or_pd(_mm_and_pd(highUp, high), _mm_andnot_pd(highUp, up)));
      below0 =
          _mm_max_pd(below0, _mm_or_pd(_mm_and_pd(lowDown, low), _mm_andnot_pd(lowDown, down)));
      below1 =
          _mm_max_pd(below1, _mm_or_pd(_mm_and_pd(highDown, high), _mm_andnot_pd(highDown, down)));
      anyAbove = _mm_or_pd(anyAbove, _mm_or_pd(lowUp, highUp));
      anyBelow = _mm_or_pd(anyBelow, _mm_or_pd(lowDown, highDown));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, _mm_min_pd(above0, above1));
    above = std::min(above, std::min(lanes[0], lanes[1]));
    _mm_storeu_pd(lanes, _mm_max_pd(below0, below1));
    below = std::max(below, std::max(lanes[0], lanes[1]));
    hasAbove = hasAbove || _mm_movemask_pd(anyAbove) != 0;
    hasBelow = hasBelow || _mm_movemask_pd(anyBelow) != 0;
  }
#endif
  for (; j < count; ++j) {
    const double value = values[j];
    const bool isAbove = value > level;
    const bool isBelow = value < level;
    hasAbove = hasAbove || isAbove;
    hasBelow = hasBelow || isBelow;
    above = std::min(above, isAbove ? value : kInfinity);
    below = std::max(below, isBelow ? value : -kInfinity);
  }
}

#if defined(__SSE2__)
// The largest of the 64 values, none of them a NaN, into below (when larger).
void findWordMaximum(const double* values, double& below) {
  __m128d max0 = _mm_loadu_pd(values);
  __m128d max1 = _mm_loadu_pd(values + 2);
  for (std::size_t j = 4; j < 64; j += 4) {
    max0 = _mm_max_pd(max0, _mm_loadu_pd(values + j));
    max1 = _mm_max_pd(max1, _mm_loadu_pd(values + j + 2));
  }
  double lanes[2];
  _mm_storeu_pd(lanes, _mm_max_pd(max0, max1));
  below = std::max(below, std::max(lanes[0], lanes[1]));
}

// The smallest of the 64 values that are numbers into above (when smaller); true when there is
// one. A NaN in the first operand leaves the second, the minimum so far.
bool findWordMinimum(const double* values, double& above) {
  const __m128d up = _mm_set1_pd(std::numeric_limits<double>::infinity());
  __m128d min0 = up;
  __m128d min1 = up;
  __m128d numbers = _mm_setzero_pd();
  for (std::size_t j = 0; j < 64; j += 4) {
    const __m128d low = _mm_loadu_pd(values + j);
    const __m128d high = _mm_loadu_pd(values + j + 2);
    min0 = _mm_min_pd(low, min0);
    min1 = _mm_min_pd(high, min1);
    numbers = _mm_or_pd(numbers, _mm_or_pd(_mm_cmpord_pd(low, low), _mm_cmpord_pd(high, high)));
  }
  double lanes[2];
  _mm_storeu_pd(lanes, _mm_min_pd(min0, min1));
  above = std::min(above, std::min(lanes[0], lanes[1]));
  return _mm_movemask_pd(numbers) != 0;
}
#endif

}  // namespace

bool KxNodeSignWords::NearValues::admits(double key) const {
  return key <= edge && (count < kCapacity || key < keys[count - 1]);
}

void KxNodeSignWords::NearValues::insert(double key) {
  if (!admits(key)) {
    pass(key);
    return;
  }
  // Most keys that enter are among the farthest held.
  std::size_t at = count;
  while (at > 0 && key < keys[at - 1]) --at;
  if (at > 0 && keys[at - 1] == key) return;
  if (count == kCapacity) pass(keys[--count]);
  for (std::size_t i = count; i > at; --i) keys[i] = keys[i - 1];
  keys[at] = key;
  ++count;
}

void KxNodeSignWords::NearValues::pass(double key) {
  next = hasNext ? std::min(next, key) : key;
  hasNext = true;
}

void KxNodeSignWords::NearValues::merge(const NearValues& other) {
  for (std::size_t i = 0; i < other.count; ++i) insert(other.keys[i]);
  if (other.hasNext) pass(other.next);
}

namespace {

// How far from the level the neighbours hold values: the nudge's further rounds come only while
// rounding swallows its steps, a tenth of the distance to the nearest value at most, so they stay
// within a few units in the last place of the level.
double heldReach(double level) {
  const double size = std::fabs(level);
  return 1024.0 * (std::nextafter(size, std::numeric_limits<double>::infinity()) - size);
}

}  // namespace

KxNodeSignWords::Neighbours::Neighbours(double level)
    : above(level + heldReach(level)), below(-(level - heldReach(level))) {}

void KxNodeSignWords::addWordNeighbours(const double* values, std::size_t count, double level,
                                        std::size_t w, Neighbours& n) const {
  // The word's extremes first: most words hold no value that the lists would take.
  bool hasAbove = false;
  bool hasBelow = false;
  double above = std::numeric_limits<double>::infinity();
  double below = -std::numeric_limits<double>::infinity();
  bool found = false;
#if defined(__SSE2__)
  // A whole word on one side (the signs and equal values of the compute at this level tell)
  // needs one extreme and no compare.
  if (count == 64 && m_words[w] == ~std::uint64_t{0}) {
    findWordMaximum(values, below);
    hasBelow = true;
    found = true;
  } else if (count == 64 && m_words[w] == 0 && m_equalWords[w] == 0) {
    hasAbove = findWordMinimum(values, above);
    found = true;
  }
#endif
  if (!found) findSignNeighbours(values, count, level, hasAbove, hasBelow, above, below);
  n.hasEqual = n.hasEqual || m_equalWords[w] != 0;

  // A side none of whose values would be held passes its nearest value alone.
  const bool takeAbove = hasAbove && n.above.admits(above);
  const bool takeBelow = hasBelow && n.below.admits(-below);
  if (hasAbove && !takeAbove) n.above.pass(above);
  if (hasBelow && !takeBelow) n.below.pass(-below);
  if (!takeAbove && !takeBelow) return;
  for (std::size_t j = 0; j < count; ++j) {
    const double value = values[j];
    if (takeAbove && value > level) n.above.insert(value);
    if (takeBelow && value < level) n.below.insert(-value);
  }
}

template <typename WordValues>
KxNodeSignWords::Neighbours KxNodeSignWords::findNeighbours(const WordValues& wordValues,
                                                            std::size_t numNodes, double level,
                                                            bool parallel) {
  const std::size_t numBlocks = (m_words.size() + kWordsPerTask - 1) / kWordsPerTask;
  std::vector<Neighbours> found(numBlocks, Neighbours(level));
  forWordBlocks(m_words.size(), parallel,
                [&](std::size_t block, std::size_t first, std::size_t end) {
                  Neighbours n(level);
                  double buffer[64];
                  for (std::size_t w = first; w < end; ++w) {
                    const std::size_t count = std::min<std::size_t>(64, numNodes - 64 * w);
                    addWordNeighbours(wordValues(64 * w, count, buffer), count, level, w, n);
                  }
                  found[block] = n;
                });
  // The order of the blocks does not matter: the nearest values of all are among those each block
  // holds, and the smallest key passed on is a minimum.
  Neighbours all(level);
  for (const Neighbours& n : found) {
    all.above.merge(n.above);
    all.below.merge(n.below);
    all.hasEqual = all.hasEqual || n.hasEqual;
  }
  return all;
}

bool KxNodeSignWords::nearestBeyondFrom(const Neighbours& n, double level, double base,
                                        double below, double& nearest) {
  nearest = DBL_MAX;
  // As the scan: false for a distance at most below or not a number.
  auto offer = [&](double value) {
    const double d = std::fabs(value - base);
    if (d > below && d < nearest) nearest = d;
    return d > below;
  };
  if (n.hasEqual) offer(level);
  for (std::size_t i = 0; i < n.above.count; ++i) offer(n.above.keys[i]);
  for (std::size_t i = 0; i < n.below.count; ++i) offer(-n.below.keys[i]);
  // The values not held lie at or past the side's next value. |value - base| does not shrink,
  // rounding included, as a value moves away from base: with that next value on their side of
  // base and farther than below, it bounds them all.
  bool aboveKnown = true;
  if (n.above.hasNext) aboveKnown = offer(n.above.next) && n.above.next >= base;
  bool belowKnown = true;
  if (n.below.hasNext) belowKnown = offer(-n.below.next) && -n.below.next <= base;
  return aboveKnown && belowKnown;
}

template <typename WordValues>
double KxNodeSignWords::findNearestBeyond(const WordValues& wordValues, std::size_t numNodes,
                                          double base, double below, bool parallel) const {
  const std::size_t numBlocks = (m_words.size() + kWordsPerTask - 1) / kWordsPerTask;
  std::vector<double> found(numBlocks, DBL_MAX);
  forWordBlocks(m_words.size(), parallel,
                [&](std::size_t block, std::size_t first, std::size_t end) {
                  double nearest = DBL_MAX;
                  double buffer[64];
                  for (std::size_t w = first; w < end; ++w) {
                    const std::size_t count = std::min<std::size_t>(64, numNodes - 64 * w);
                    const double* values = wordValues(64 * w, count, buffer);
                    for (std::size_t j = 0; j < count; ++j) {
                      const double d = std::fabs(values[j] - base);
                      if (d > below && d < nearest) nearest = d;
                    }
                  }
                  found[block] = nearest;
                });
  // A minimum does not depend on the order of the blocks.
  double nearest = DBL_MAX;
  for (double d : found) nearest = std::min(nearest, d);
  return nearest;
}

template <typename WordValues, typename Maximum>
double KxNodeSignWords::nudgeFrom(const WordValues& wordValues, std::size_t numNodes, double level,
                                  bool askMaximum, const Maximum& maximum, bool parallel) {
  const Neighbours n = findNeighbours(wordValues, numNodes, level, parallel);
  const bool hasAbove = n.above.any();
  const bool hasBelow = n.below.any();
  const double above = n.above.nearest();
  const double below = -n.below.nearest();
  // shiftIsovalue's nearest distance: the smallest |value - level| below DBL_MAX over the values
  // that differ, which on each side the value next to the level gives.
  double nearest = DBL_MAX;
  for (int side = 0; side < 2; ++side) {
    if (!(side == 0 ? hasAbove : hasBelow)) continue;
    const double d = std::fabs((side == 0 ? above : below) - level);
    if (d > 0.0 && d < nearest) nearest = d;
  }
  const bool downwards = (askMaximum || !hasAbove) && level == maximum();
  // Further rounds, when rounding swallows the steps, are answered from the neighbours when they
  // can be; otherwise they scan the values, in parallel when asked.
  const double moved =
      shiftIsovalueRounds(level, nearest, downwards, [&](double base, double beyond) {
        double found;
        if (nearestBeyondFrom(n, level, base, beyond, found)) return found;
        return findNearestBeyond(wordValues, numNodes, base, beyond, parallel);
      });
  // With no value between the two levels nor at the new one, the signs follow: upwards the
  // values equal to the level join those below, downwards nothing changes.
  if (moved > level && (!hasAbove || moved < above)) {
    for (std::size_t w = 0; w < m_words.size(); ++w) m_words[w] |= m_equalWords[w];
  } else if (!(moved < level && (!hasBelow || moved > below))) {
    computeAll(wordValues, numNodes, moved, parallel);
  }
  return moved;
}

double KxNodeSignWords::nudge(const KiScalardSetI& values, std::size_t beginNodeId,
                              std::size_t numNodes, double level, bool parallel) {
  auto maximum = [&] { return values.getMax(); };
  if (const auto* runs = dynamic_cast<const KxValueRunReader<double>*>(&values)) {
    return nudgeFrom(
        [runs, beginNodeId](std::size_t first, std::size_t count, double* buffer) {
          runs->getRun(beginNodeId + first, count, buffer);
          return static_cast<const double*>(buffer);
        },
        numNodes, level, true, maximum, parallel);
  }
  return nudgeFrom(
      [&](std::size_t first, std::size_t count, double* buffer) {
        for (std::size_t j = 0; j < count; ++j) buffer[j] = values.get(beginNodeId + first + j);
        return static_cast<const double*>(buffer);
      },
      numNodes, level, true, maximum, parallel);
}

double KxNodeSignWords::nudge(const double* values, std::size_t numNodes, double level,
                              const KiScalardSetI& set, bool parallel) {
  return nudgeFrom([values](std::size_t first, std::size_t, double*) { return values + first; },
                   numNodes, level, false, [&] { return set.getMax(); }, parallel);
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
