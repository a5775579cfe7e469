// The size of a grid-plane slice's square grid.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "gridlux/KbVec3.h"

// The size of a square grid of N x N cells over a diagonal D with spacing |step|.
struct KxGridPlaneSize {
  // N = D / |step| + 1 truncated, made even. @throw std::invalid_argument for a zero or
  // non-finite step, a non-finite N, or (N + 1)^2 points whose count or bytes overflow size_t.
  static std::size_t cellsPerSide(double diagonal, double step) {
    if (step == 0.0 || !std::isfinite(step))
      throw std::invalid_argument("grid-plane slice: the step must be finite and non-zero, not " +
                                  std::to_string(step));
    const double n = diagonal / std::fabs(step) + 1.0;
    // 2^64: every double below it converts to uint64_t.
    if (!std::isfinite(n) || !(n < 18446744073709551616.0))
      throw std::invalid_argument("grid-plane slice: no finite grid for a box diagonal of " +
                                  std::to_string(diagonal) + " and a step of " +
                                  std::to_string(step));
    std::uint64_t cells = static_cast<std::uint64_t>(n);
    if (cells % 2 != 0) ++cells;
    const std::uint64_t maxSize = SIZE_MAX;
    const std::uint64_t bytesPerNode = sizeof(KbVec3<double>);
    if (cells >= maxSize || cells + 1 > maxSize / (cells + 1) ||
        (cells + 1) * (cells + 1) > maxSize / bytesPerNode)
      throw std::invalid_argument("grid-plane slice: " + std::to_string(cells) + " x " +
                                  std::to_string(cells) + " cells are too many for this platform");
    return static_cast<std::size_t>(cells);
  }
};
