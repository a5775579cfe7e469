// The rows of a grid-plane slice as sampling writes them and the data-set passes read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

// 64-bit words of the found bits of a row of n nodes.
inline std::size_t kxGridPlaneWords(std::size_t n) { return n / 64 + (n % 64 != 0 ? 1 : 0); }

// A row being sampled, as KxGridPlaneRowWeights keeps it, but with every end. Cell is the type a
// located node's cell is kept in.
template <typename Cell>
struct KxGridPlaneRowScratch {
  std::vector<std::uint64_t> found;
  std::vector<Cell> cells;
  std::vector<double> weights;
  std::vector<std::size_t> ends;
  // Empty, for a row of n nodes.
  void start(std::size_t n) {
    found.assign(kxGridPlaneWords(n), 0);
    cells.clear();
    weights.clear();
    ends.clear();
  }
  // Node i located in cell. @throw std::length_error for a cell a Cell does not hold.
  void add(std::size_t i, std::size_t cell) {
    if (cell >= static_cast<std::size_t>(std::numeric_limits<Cell>::max()))
      throw std::length_error("grid-plane slice: cell " + std::to_string(cell) +
                              " beyond the kept cells' range");
    found[i / 64] |= std::uint64_t(1) << (i % 64);
    cells.push_back(static_cast<Cell>(cell));
  }
};

// A sampled row, every list at its exact size: bit i of found (64 nodes a word) when node i
// found a cell; per located node (q-th in i order) its cell and its weights, which end at
// ends[q], or for a row whose located nodes all have `count` weights (every row of the probes
// with a fixed count, KxProbeWeightCount) after count more, with no ends.
template <typename Cell>
struct KxGridPlaneRowWeights {
  std::vector<std::uint64_t> found;
  std::vector<Cell> cells;
  std::vector<double> weights;
  std::vector<std::uint32_t> ends;
  std::size_t count = 0;

  // f(i, q) for every located node i, the q-th in i order.
  template <typename F>
  void forEachLocated(std::size_t n, const F& f) const {
    std::size_t q = 0;
    for (std::size_t w = 0; w < found.size(); ++w) {
      for (std::uint64_t bits = found[w]; bits != 0; bits &= bits - 1) {
        const std::size_t i = 64 * w + static_cast<std::size_t>(__builtin_ctzll(bits));
        if (i < n) f(i, q++);
      }
    }
  }
  // Where the weights of the q-th located node end, those starting at begin.
  std::size_t endOf(std::size_t q, std::size_t begin) const {
    return ends.empty() ? begin + count : ends[q];
  }
  // Keeps the row sampled into s, its lists at their exact sizes. @throw std::length_error for
  // a row of more weights than 32-bit ends reach.
  void keep(const KxGridPlaneRowScratch<Cell>& s, std::size_t fixedCount) {
    found.assign(s.found.begin(), s.found.end());
    cells.assign(s.cells.begin(), s.cells.end());
    weights.assign(s.weights.begin(), s.weights.end());
    ends.clear();
    count = fixedCount;
    if (fixedCount != 0 || s.ends.empty()) return;
    // A count shared by every located node keeps no ends.
    count = s.ends[0];
    bool uniform = true;
    for (std::size_t e = 0; e < s.ends.size() && uniform; ++e)
      uniform = s.ends[e] == (e + 1) * count;
    if (uniform) return;
    count = 0;
    if (s.weights.size() > UINT32_MAX)
      throw std::length_error("grid-plane slice: " + std::to_string(s.weights.size()) +
                              " weights in one row, more than 2^32 - 1");
    ends.assign(s.ends.begin(), s.ends.end());
  }
};
