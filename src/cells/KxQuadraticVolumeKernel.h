// Shared pieces of the quadratic volume kernels: the coordinate-band inside test, and the prism
// records from which the 27-node hexahedron and the 18-node wedge generate their sub-cells.
#pragma once

#include <cstddef>
#include <vector>

#include "cells/KxCellKernelTools.h"

namespace kx_quadratic_volume {

/// The bands beyond u, v and w of a kernel's inside test.
using Sum = KxCellKernelTools::Sum;

/// A settled inversion in the kernel's reference cell (u, v, w, then its sum, in the band); the
/// weights written only when it is.
inline bool inside(const KxCellKernelTools::Inversion& inversion,
                   const KxCellKernelTools::Reference& reference, std::size_t n,
                   KxCellKernelTools::ShapeFn weightsFn, std::vector<double>& weights) {
  KxCellKernelTools::requireSize(weights, n, "weights");
  if (!KxCellKernelTools::settledIn(inversion, reference, 3)) return false;
  weightsFn(inversion.coord, weights);
  return true;
}

/// Number of values of a prism record: the flag, then the bottom triangle A, B, C and the top
/// triangle D, E, F.
constexpr std::size_t kRecordSize = 7;

/// Appends the image of every record under a node map, with the flag turned over (a mirror
/// reverses orientation).
template <std::size_t N>
void appendMirrored(std::vector<std::size_t>& records, const std::size_t (&map)[N]) {
  const std::size_t count = records.size() / kRecordSize;
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t* rec = &records[r * kRecordSize];
    const std::size_t image[kRecordSize] = {1 - rec[0],  map[rec[1]], map[rec[2]], map[rec[3]],
                                            map[rec[4]], map[rec[5]], map[rec[6]]};
    records.insert(records.end(), image, image + kRecordSize);
  }
}

/// Appends the images of the triangles [first, end) under a node map, the last two ids exchanged
/// when the map is a mirror, so that the images keep the winding of the originals.
template <std::size_t N>
void appendTriangleImages(std::vector<std::size_t>& triangles, std::size_t first,
                          const std::size_t (&map)[N], bool mirror) {
  const std::size_t end = triangles.size();
  for (std::size_t t = first; t < end; t += 3) {
    const std::size_t a = map[triangles[t]], b = map[triangles[t + 1]], c = map[triangles[t + 2]];
    triangles.push_back(a);
    triangles.push_back(mirror ? c : b);
    triangles.push_back(mirror ? b : c);
  }
}

}  // namespace kx_quadratic_volume
