// Bit-for-bit comparison of two isosurface results before tessellation, for the tests that run
// the same extraction serially and in parallel.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "gridlux/Gridlux.h"
#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"

namespace isotest {

/// Same bits, so that NaN equals NaN and 0 differs from -0.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <typename T>
bool sameBits(const T& a, const T& b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

/// Polygons (nodes, parent cell and index, edge ends in the parent), node edges and factors,
/// node range and coordinates all equal, bit for bit. Without sameParentObjects the parent cells'
/// objects are not compared (two extractors over views of one block mesh hold their own).
inline void expectBitIdentical(const KeIsosurfMeshBeforeTessellationI& a,
                               const KeIsosurfMeshBeforeTessellationI& b,
                               bool sameParentObjects = true) {
  const KeIsosurfTopologyBeforeTessellationI& ta = a.getTopology();
  const KeIsosurfTopologyBeforeTessellationI& tb = b.getTopology();
  ASSERT_EQ(ta.getNumCells(), tb.getNumCells());
  EXPECT_EQ(ta.getEndNodeId(), tb.getEndNodeId());
  for (std::size_t c = 0; c < ta.getNumCells(); ++c) {
    const KeXIsosurfaceCellBeforeTessellation* ca = ta.getCell(c);
    const KeXIsosurfaceCellBeforeTessellation* cb = tb.getCell(c);
    ASSERT_EQ(ca->getNodeIds(), cb->getNodeIds()) << "cell " << c;
    ASSERT_EQ(ca->getParentCellIndex(), cb->getParentCellIndex()) << "cell " << c;
    if (sameParentObjects) {
      ASSERT_EQ(ca->getParentCell(), cb->getParentCell()) << "cell " << c;
    }
    ASSERT_EQ(ca->getFirstLocalNodes(), cb->getFirstLocalNodes()) << "cell " << c;
    ASSERT_EQ(ca->getSecondLocalNodes(), cb->getSecondLocalNodes()) << "cell " << c;
  }
  const KeInterpolatedGeometryI& ga = a.getGeometry();
  const KeInterpolatedGeometryI& gb = b.getGeometry();
  ASSERT_EQ(ga.getNumEdges(), gb.getNumEdges());
  for (std::size_t k = 0; k < ga.getNumEdges(); ++k) {
    const KxInterpolatedEdge& ea = ga.getEdge(k);
    const KxInterpolatedEdge& eb = gb.getEdge(k);
    ASSERT_EQ(ea.nodeIndex, k);
    ASSERT_EQ(eb.nodeIndex, k);
    ASSERT_TRUE(ea.id0 == eb.id0 && ea.id1 == eb.id1 && sameBits(ea.factor, eb.factor))
        << "node " << k;
  }
  ASSERT_EQ(ga.getSize(), gb.getSize());
  for (std::size_t k = 0; k < ga.getSize(); ++k) {
    ASSERT_TRUE(sameBits(ga.getCoord(k), gb.getCoord(k))) << "node " << k;
  }
}

inline void expectBitIdentical(const KiIsosurfExtractUnstructured& a,
                               const KiIsosurfExtractUnstructured& b) {
  expectBitIdentical(
      dynamic_cast<const KxIsosurfExtractUnstructured&>(a).getMeshBeforeTessellation(),
      dynamic_cast<const KxIsosurfExtractUnstructured&>(b).getMeshBeforeTessellation());
}

/// The first n values equal, bit for bit.
template <typename T>
void expectBitIdentical(const KiDataSetI<T>& a, const KiDataSetI<T>& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(sameBits(a.get(i), b.get(i))) << i;
}

}  // namespace isotest
