// Tessellation geometry: writers, stamps, dump and copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "gridlux/KeXTessellationGeometryI.h"

namespace test_ke_x_tessellation_geometry_i {

using Vec = KbVec3<double>;

// Exercises a geometry made of three lists that are filled independently: coordinates, parametric
// coordinates and source node indices. Appending leaves the time stamp alone, while resizing and
// clearing take a newer one. The later tests write values at the limits of the compact storage,
// then read them back through the original, a copy and, for parametric coordinates, the dump, so a
// change of storage must stay invisible to callers.
TEST(KeXTessellationGeometryI, WritersAndStamps) {
  KeXTessellationGeometryI g;
  const std::size_t s0 = g.getTimeStamp();
  g.addCoord(Vec(1, 2, 3));
  g.addParametricCoord(Vec(0.5, 0, 0));
  g.addSourceNodeIndex(SIZE_MAX);
  EXPECT_EQ(g.getTimeStamp(), s0);  // appends take no stamp
  EXPECT_EQ(g.getMax(), Vec(1, 2, 3));

  // Growing from one entry to three fills the new places with zero vectors, which
  // setParametricCoord can then overwrite.
  g.resizeParametricCoords(3);
  const std::size_t s1 = g.getTimeStamp();
  EXPECT_GT(s1, s0);
  EXPECT_EQ(g.getParametricCoord(2), Vec(0, 0, 0));
  g.setParametricCoord(2, Vec(0, 1, 0));
  EXPECT_EQ(g.getParametricCoord(2), Vec(0, 1, 0));

  g.resizeCoords(2);
  EXPECT_GT(g.getTimeStamp(), s1);
  g.setCoord(1, Vec(-1, 5, 0));
  // The bounds were already read once for a single point, so the direct write by setCoord is
  // announced before they are read again.
  g.coordsChanged();
  // The first point (1,2,3) survived the resize: the minimum with (-1,5,0) takes y = 2 from it and
  // x and z from the second.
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
  // Source node 7 is stored but does not appear in the dump.
  EXPECT_EQ(os.str(), "#Geometry I\n# coords size\n1\n(1,2,3)\n# pcoords size\n1\n(0.5,0.25,0)\n");

  KeXTessellationGeometryI copy(g);
  // A copy carries the same stamp as its source.
  EXPECT_EQ(copy.getTimeStamp(), g.getTimeStamp());
  // Clearing the source shows that the copy owns its lists.
  g.clear();
  EXPECT_EQ(copy.getCoord(0), Vec(1, 2, 3));
  EXPECT_EQ(copy.getParametricCoord(0), Vec(0.5, 0.25, 0));
  EXPECT_EQ(copy.getSourceNodeIndex(0), 7u);
}

// Source nodes are kept in 32 bits while they fit: ids at and past the 32-bit edge, SIZE_MAX
// before and after the switch to 64 bits, copies, and both whole-list assignments read back as
// written.
TEST(KeXTessellationGeometryI, SourceNodesAcrossThe32BitEdge) {
  // 2^40 where size_t has 64 bits (0 on 32-bit targets, where every id fits in 32 bits).
  const std::size_t big = static_cast<std::size_t>(std::uint64_t{1} << 40);
  // UINT32_MAX is the delicate id: in a 32-bit list that value reads back as SIZE_MAX, so where
  // size_t is wider the real id UINT32_MAX needs the wide form.
  const std::vector<std::size_t> ids = {
      0, 7, UINT32_MAX - 1, SIZE_MAX, UINT32_MAX, big, SIZE_MAX, std::size_t{UINT32_MAX} + 1, 3};
  // Each prefix is tested, so the list is copied and read right before, at and after the append
  // that forces wide storage.
  for (std::size_t n = 1; n <= ids.size(); ++n) {
    SCOPED_TRACE(n);
    KeXTessellationGeometryI g;
    // Less than most prefixes need, so appends also run past the reserved room.
    g.reserve(2);
    for (std::size_t i = 0; i < n; ++i) g.addSourceNodeIndex(ids[i]);
    const KeXTessellationGeometryI copy(g);
    ASSERT_EQ(g.getNumSourceNodes(), n);
    ASSERT_EQ(copy.getNumSourceNodes(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(g.getSourceNodeIndex(i), ids[i]);
      EXPECT_EQ(copy.getSourceNodeIndex(i), ids[i]);
    }
    // The same object is reused after a clear, whichever width the prefix left it in.
    g.clear();
    g.addSourceNodeIndex(SIZE_MAX);
    g.addSourceNodeIndex(5);
    EXPECT_EQ(g.getSourceNodeIndex(0), SIZE_MAX);
    EXPECT_EQ(g.getSourceNodeIndex(1), 5u);
  }
  KeXTessellationGeometryI g;
  g.assignNodes(std::vector<Vec>(2), std::vector<std::size_t>{big, SIZE_MAX});
  EXPECT_EQ(g.getSourceNodeIndex(0), big);
  EXPECT_EQ(g.getSourceNodeIndex(1), SIZE_MAX);
  // In the narrow list UINT32_MAX stands for SIZE_MAX, so entry 1 reads back as SIZE_MAX.
  g.assignNarrowNodes(std::vector<Vec>(2), std::vector<std::uint32_t>{4, UINT32_MAX});
  EXPECT_EQ(g.getSourceNodeIndex(0), 4u);
  EXPECT_EQ(g.getSourceNodeIndex(1), SIZE_MAX);
  // Where size_t has 64 bits this append widens the narrow list. Entry 1 must be translated to
  // SIZE_MAX on the way, not copied as 4294967295.
  g.addSourceNodeIndex(big);
  EXPECT_EQ(g.getNumSourceNodes(), 3u);
  EXPECT_EQ(g.getSourceNodeIndex(1), SIZE_MAX);
  EXPECT_EQ(g.getSourceNodeIndex(2), big);
}

// Parametric coordinates take no room while all are (+0, +0, +0): every sequence of writers reads
// back bit for bit as a plain list would (-0 and the first other value stored), also through a
// copy and the dump.
TEST(KeXTessellationGeometryI, ParametricCoordsReadBackAsWritten) {
  const Vec zero(0, 0, 0);
  const Vec negativeZero(-0.0, 0, 0);
  const Vec other(0.5, 0, 1);
  // For 's' index is the position to write, for 'r' it is the new size, and 'a' ignores it; 'r'
  // ignores value.
  struct Step {
    char op;  // a: add, s: set, r: resize
    Vec value;
    std::size_t index;
  };
  // The fifth sequence, for example, grows to three zeros, stores -0 at position 0 and shrinks to
  // one entry, which must still be -0. The last one empties a list that held a nonzero value and
  // then appends zeros.
  const std::vector<std::vector<Step>> sequences = {
      {{'a', zero, 0}, {'a', zero, 0}, {'a', zero, 0}},
      {{'a', zero, 0}, {'a', other, 0}, {'a', zero, 0}},
      {{'a', zero, 0}, {'a', negativeZero, 0}},
      {{'r', zero, 4}, {'s', zero, 2}, {'s', other, 3}, {'a', zero, 0}},
      {{'a', zero, 0}, {'r', zero, 3}, {'s', negativeZero, 0}, {'r', zero, 1}},
      {{'a', other, 0}, {'r', zero, 0}, {'a', zero, 0}, {'a', zero, 0}},
  };
  // Compares bytes because -0.0 == 0.0 is true and would hide a lost sign.
  auto sameBits = [](const Vec& a, const Vec& b) { return std::memcmp(&a, &b, sizeof(Vec)) == 0; };
  for (std::size_t q = 0; q < sequences.size(); ++q) {
    SCOPED_TRACE(q);
    KeXTessellationGeometryI g;
    g.reserve(8);
    // Plain list that receives the same steps and serves as the expected result.
    std::vector<Vec> model;
    for (const Step& step : sequences[q]) {
      if (step.op == 'a') {
        g.addParametricCoord(step.value);
        model.push_back(step.value);
      } else if (step.op == 's') {
        g.setParametricCoord(step.index, step.value);
        model[step.index] = step.value;
      } else {
        g.resizeParametricCoords(step.index);
        model.resize(step.index, zero);
      }
    }
    const KeXTessellationGeometryI copy(g);
    std::ostringstream expected;
    // No coordinates were added, so their count is 0 while the parametric count follows the model.
    expected << "#Geometry I\n# coords size\n0\n# pcoords size\n" << model.size() << "\n";
    for (const Vec& p : model) expected << p << "\n";
    // The cast gives both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (const KeXTessellationGeometryI* read :
         {static_cast<const KeXTessellationGeometryI*>(&g), &copy}) {
      ASSERT_EQ(read->getNumParametricCoords(), model.size());
      for (std::size_t i = 0; i < model.size(); ++i) {
        EXPECT_TRUE(sameBits(read->getParametricCoord(i), model[i])) << i;
      }
      std::ostringstream os;
      os << static_cast<const KiGeometry&>(*read);
      EXPECT_EQ(os.str(), expected.str());
    }
  }
}

}  // namespace test_ke_x_tessellation_geometry_i
