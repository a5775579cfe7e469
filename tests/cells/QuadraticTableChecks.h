// Checks of the load-time state of the quadratic kernels, shared by the in-process and the
// shared-library load tests: flags set, generated tables complete, constant SIZE_MAX entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "KernelAccess.h"

namespace quadratic_checks {

using Ids = std::vector<std::size_t>;
using NodeFn = KbVec3<double> (*)(std::size_t);

inline double signedVolume(NodeFn node, const std::size_t* t) {
  const KbVec3<double> a = node(t[0]);
  return (node(t[1]) - a).cross(node(t[2]) - a).dot(node(t[3]) - a) / 6.0;
}

// Every sub-tetrahedron positive and together the reference volume; every facet triangle of
// non-zero area. A table left unbuilt (zeros) fails both.
template <class K>
void expectDecompositionComplete(const char* name, std::size_t numFacets, double volume) {
  Ids ids;
  const std::size_t n = K::getSubTetrahedronNodesIndex(ids);
  double total = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const double v = signedVolume(&K::getIsoParametricCoord, &ids[4 * t]);
    EXPECT_GT(v, 0.0) << name << " tetrahedron " << t;
    total += v;
  }
  EXPECT_NEAR(total, volume, 1e-14) << name;
  for (std::size_t f = 0; f < numFacets; ++f) {
    const std::size_t m = K::getSubTriangleNodesIndex(f, ids);
    for (std::size_t t = 0; t < m; ++t) {
      const KbVec3<double> a = K::getIsoParametricCoord(ids[3 * t]);
      const KbVec3<double> b = K::getIsoParametricCoord(ids[3 * t + 1]);
      const KbVec3<double> c = K::getIsoParametricCoord(ids[3 * t + 2]);
      EXPECT_GT((b - a).cross(c - a).length(), 0.0) << name << " facet " << f << " " << t;
    }
  }
}

inline void expectFlagsSet() {
  EXPECT_TRUE(KxHexahedron20CellExtract::s_isInit);
  EXPECT_TRUE(KxHexahedron21CellExtract::s_isInit);
  EXPECT_TRUE(KxHexahedron27CellExtract::s_isInit);
  EXPECT_TRUE(KxWedge18CellExtract::s_isInit);
  EXPECT_TRUE(KxWedge15CellExtract::s_isInit);
  EXPECT_TRUE(KxTetrahedron10CellExtract::s_isInit);
}

inline void expectTablesComplete() {
  expectDecompositionComplete<KxHexahedron20CellExtract>("hexahedron20", 6, 1.0);
  expectDecompositionComplete<KxHexahedron27CellExtract>("hexahedron27", 6, 1.0);
  expectDecompositionComplete<KxWedge18CellExtract>("wedge18", 5, 0.5);
  EXPECT_EQ(Wedge18Access::s_linearNodesPerFacet[0][3], SIZE_MAX);
  EXPECT_EQ(Wedge18Access::s_linearNodesPerFacet[1][3], SIZE_MAX);
}

// All decomposition lists of the three generating kernels, for before/after comparisons.
inline std::vector<Ids> generatedLists() {
  std::vector<Ids> lists;
  Ids ids;
  KxHexahedron20CellExtract::getSubTetrahedronNodesIndex(ids);
  lists.push_back(ids);
  KxHexahedron27CellExtract::getSubTetrahedronNodesIndex(ids);
  lists.push_back(ids);
  KxWedge18CellExtract::getSubTetrahedronNodesIndex(ids);
  lists.push_back(ids);
  for (std::size_t f = 0; f < 6; ++f) {
    KxHexahedron27CellExtract::getSubTriangleNodesIndex(f, ids);
    lists.push_back(ids);
  }
  for (std::size_t f = 0; f < 5; ++f) {
    KxWedge18CellExtract::getSubTriangleNodesIndex(f, ids);
    lists.push_back(ids);
  }
  return lists;
}

// initClass once more on loaded kernels: true, flags still set, lists unchanged.
inline void expectInitClassAgainChangesNothing() {
  const std::vector<Ids> before = generatedLists();
  EXPECT_TRUE(Hexa20Access::initClass());
  EXPECT_TRUE(Hexa21Access::initClass());
  EXPECT_TRUE(Hexa27Access::initClass());
  EXPECT_TRUE(Wedge18Access::initClass());
  EXPECT_TRUE(Wedge15Access::initClass());
  EXPECT_TRUE(Tetra10Access::initClass());
  expectFlagsSet();
  EXPECT_EQ(generatedLists(), before);
}

}  // namespace quadratic_checks
