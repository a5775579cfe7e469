// Tessellation geometry: writers, stamps, dump and copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "gridlux/KeXTessellationGeometryI.h"

namespace test_ke_x_tessellation_geometry_i {

using Vec = KbVec3<double>;

TEST(KeXTessellationGeometryI, WritersAndStamps) {
  KeXTessellationGeometryI g;
  const std::size_t s0 = g.getTimeStamp();
  g.addCoord(Vec(1, 2, 3));
  g.addParametricCoord(Vec(0.5, 0, 0));
  g.addSourceNodeIndex(SIZE_MAX);
  EXPECT_EQ(g.getTimeStamp(), s0);  // appends take no stamp
  EXPECT_EQ(g.getMax(), Vec(1, 2, 3));

  g.resizeParametricCoords(3);
  const std::size_t s1 = g.getTimeStamp();
  EXPECT_GT(s1, s0);
  EXPECT_EQ(g.getParametricCoord(2), Vec(0, 0, 0));
  g.setParametricCoord(2, Vec(0, 1, 0));
  EXPECT_EQ(g.getParametricCoord(2), Vec(0, 1, 0));

  g.resizeCoords(2);
  EXPECT_GT(g.getTimeStamp(), s1);
  g.setCoord(1, Vec(-1, 5, 0));
  g.coordsChanged();
  EXPECT_EQ(g.getMin(), Vec(-1, 2, 0));
  EXPECT_EQ(g.getSourceNodeIndex(0), SIZE_MAX);

  const std::size_t s2 = g.getTimeStamp();
  g.clear();
  EXPECT_GT(g.getTimeStamp(), s2);
  EXPECT_EQ(g.getSize(), 0u);
  EXPECT_EQ(g.getNumParametricCoords(), 0u);
  EXPECT_EQ(g.getNumSourceNodes(), 0u);
}

TEST(KeXTessellationGeometryI, DumpAndCopy) {
  KeXTessellationGeometryI g;
  g.addCoord(Vec(1, 2, 3));
  g.addParametricCoord(Vec(0.5, 0.25, 0));
  g.addSourceNodeIndex(7);
  std::ostringstream os;
  os << static_cast<const KiGeometry&>(g);
  EXPECT_EQ(os.str(), "#Geometry I\n# coords size\n1\n(1,2,3)\n# pcoords size\n1\n(0.5,0.25,0)\n");

  KeXTessellationGeometryI copy(g);
  EXPECT_EQ(copy.getTimeStamp(), g.getTimeStamp());
  g.clear();
  EXPECT_EQ(copy.getCoord(0), Vec(1, 2, 3));
  EXPECT_EQ(copy.getParametricCoord(0), Vec(0.5, 0.25, 0));
  EXPECT_EQ(copy.getSourceNodeIndex(0), 7u);
}

}  // namespace test_ke_x_tessellation_geometry_i
