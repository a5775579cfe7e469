// Inputs that read a run of consecutive ids with less work than one call per id.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KxIToIjk.h"

// A one-id view of an (i, j, k) data set: values[n] is get(first + n) for n < count, the same
// value one get would give. Passes over all ids find it with one dynamic_cast. Several threads
// may call at once.
template <typename T>
class KxValueRunReader {
 public:
  virtual ~KxValueRunReader() = default;
  virtual void getRun(std::size_t first, std::size_t count, T* values) const = 0;
};

// The same for the coordinates of a one-id geometry view: coords[n] is getCoord(first + n).
class KxCoordRunReader {
 public:
  virtual ~KxCoordRunReader() = default;
  virtual void getCoordRun(std::size_t first, std::size_t count, KbVec3<double>* coords) const = 0;
};

// visit(n, i, j, k) for the ids first + n, n < count, of a split: one division for the run, then
// (i, j, k) counted on, i fastest.
template <typename Visit>
void forIjkRun(const KxIToIjk& split, std::size_t first, std::size_t count, Visit&& visit) {
  if (count == 0) return;
  std::size_t i, j, k;
  split.getIjk(first, i, j, k);
  const std::size_t numI = split.getStrideJ();
  const std::size_t numJ = split.getStrideK() / numI;
  for (std::size_t n = 0; n < count; ++n) {
    visit(n, i, j, k);
    if (++i == numI) {
      i = 0;
      if (++j == numJ) {
        j = 0;
        ++k;
      }
    }
  }
}
