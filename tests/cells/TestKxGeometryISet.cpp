// A node numbering over several geometries: sizes, coordinates, box and stamps.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KxGeometryISet.h"

namespace test_kx_geometry_i_set {

namespace {

/// Nodes with a box computed from them; the stamp is set by hand.
struct Part : stubs::GeometryI {
  explicit Part(std::vector<KbVec3d> c) : stubs::GeometryI(std::move(c)) {}
  KbVec3d getMin() const override {
    // An empty part keeps this inverted start value, which changes nothing when it is merged into
    // another box.
    KbVec3d m(DBL_MAX, DBL_MAX, DBL_MAX);
    for (const KbVec3d& p : coords)
      for (std::size_t a = 0; a < 3; ++a) m[a] = std::min(m[a], p[a]);
    return m;
  }
  KbVec3d getMax() const override {
    // The start is -DBL_MAX, since DBL_MIN is a tiny positive number and would win over negative
    // coordinates.
    KbVec3d m(-DBL_MAX, -DBL_MAX, -DBL_MAX);
    for (const KbVec3d& p : coords)
      for (std::size_t a = 0; a < 3; ++a) m[a] = std::max(m[a], p[a]);
    return m;
  }
  // Writing to coords does not change the stamp, and the set notices a changed part by its stamp,
  // so tests call this after each edit.
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
};

// The nodes have x from 0 to n - 1, and y tells the parts apart.
std::vector<KbVec3d> line(std::size_t n, double y) {
  std::vector<KbVec3d> c;
  for (std::size_t i = 0; i < n; ++i) c.emplace_back(static_cast<double>(i), y, -1.0);
  return c;
}

TEST(KxGeometryISet, EmptySet) {
  const KxGeometryISet set;
  const std::size_t stamp = set.getTimeStamp();
  EXPECT_EQ(set.getSize(), 0u);
  EXPECT_EQ(set.getMin(), KbVec3d(DBL_MAX, DBL_MAX, DBL_MAX));
  EXPECT_EQ(set.getMax(), KbVec3d(-DBL_MAX, -DBL_MAX, -DBL_MAX));
  EXPECT_EQ(set.getTimeStamp(), stamp);
}

TEST(KxGeometryISet, PartsFollowEachOther) {
  const Part a(line(8, 0)), b(line(4, 5)), c(line(3, 9));
  KxGeometryISet set;
  set.reserve(3);
  std::size_t stamp = set.getTimeStamp();
  for (const Part* p : {&a, &b, &c}) {
    // The set reads nodes from the part itself, as the later tests show by editing one, so a part
    // must outlive its use in the set.
    set.add(*p, p->coords.size());
    EXPECT_GT(set.getTimeStamp(), stamp);
    stamp = set.getTimeStamp();
  }
  // The parts end at ids 8, 12 and 15. Id 8 is thus the first node of b, and id 14 is node 14 - 12
  // = 2 of c.
  EXPECT_EQ(set.getSize(), 15u);
  EXPECT_EQ(set.getCoord(7), a.coords[7]);
  EXPECT_EQ(set.getCoord(8), b.coords[0]);
  EXPECT_EQ(set.getCoord(9), b.coords[1]);
  EXPECT_EQ(set.getCoord(12), c.coords[0]);
  EXPECT_EQ(set.getCoord(14), c.coords[2]);
  EXPECT_EQ(set.getMin(), KbVec3d(0, 0, -1));
  EXPECT_EQ(set.getMax(), KbVec3d(7, 9, -1));

  const KxGeometryISet copy(set);
  EXPECT_EQ(copy.getTimeStamp(), set.getTimeStamp());
  EXPECT_EQ(copy.getCoord(9), b.coords[1]);
  KxGeometryISet assigned;
  assigned = set;
  KxGeometryISet& alias = assigned;
  // Self-assignment through a reference; size and stamp must survive it.
  assigned = alias;
  EXPECT_EQ(assigned.getSize(), 15u);
  EXPECT_EQ(assigned.getTimeStamp(), set.getTimeStamp());

  set.clear();
  EXPECT_GT(set.getTimeStamp(), stamp);
  EXPECT_EQ(set.getSize(), 0u);
  EXPECT_EQ(set.getMin(), KbVec3d(DBL_MAX, DBL_MAX, DBL_MAX));
}

TEST(KxGeometryISet, NegativePartGivesItsOwnMaximum) {
  const Part a({KbVec3d(-5, -6, -7), KbVec3d(-1, -2, -3)});
  KxGeometryISet set;
  set.add(a, 2);
  EXPECT_EQ(set.getMax(), KbVec3d(-1, -2, -3));
  EXPECT_EQ(set.getMin(), KbVec3d(-5, -6, -7));
}

TEST(KxGeometryISet, PartChangesRenewTheStampAndOnlyWidenTheBox) {
  Part a(line(3, 0)), b(line(2, 1));
  KxGeometryISet set;
  set.add(a, 3);
  set.add(b, 2);
  const std::size_t stamp = set.getTimeStamp();
  EXPECT_EQ(set.getTimeStamp(), stamp);

  b.coords = {KbVec3d(0.5, 10, -1), KbVec3d(0.5, 10, -1)};
  b.touch();
  // Asking for the stamp is what takes in the change of b, so it comes before the box is read. The
  // new maximum has x = 2 from a and y = 10 from b.
  const std::size_t changed = set.getTimeStamp();
  EXPECT_GT(changed, stamp);
  EXPECT_EQ(set.getMax(), KbVec3d(2, 10, -1));
  EXPECT_EQ(set.getTimeStamp(), changed);

  // A shrunk part leaves the box as wide as before.
  b.coords = {KbVec3d(0, 0, -1)};
  b.touch();
  // Called for its effect only: the set takes in the shrunk part before the box is read.
  set.getTimeStamp();
  EXPECT_EQ(set.getMax(), KbVec3d(2, 10, -1));

  // Same end ids, same stamps: nothing to take in.
  const std::size_t now = set.getTimeStamp();
  // End ids are cumulative: a ends at 3, and b at 3 + 2 = 5.
  const std::vector<std::size_t> same{3, 5};
  set.update(&same);
  EXPECT_EQ(set.getTimeStamp(), now);
  // A new end id moves the numbering of the later part.
  const std::vector<std::size_t> grown{2, 3};
  // Now a gives ids 0 and 1 and b starts at id 2, so id 2 moves from the last node of a to the
  // first of b.
  set.update(&grown);
  EXPECT_GT(set.getTimeStamp(), now);
  EXPECT_EQ(set.getSize(), 3u);
  EXPECT_EQ(set.getCoord(2), b.coords[0]);
}

struct ThrowingBox : Part {
  ThrowingBox() : Part(line(2, 0)) {}
  KbVec3d getMin() const override { throw std::runtime_error("no box"); }
};

TEST(KxGeometryISet, BadRequestsLeaveTheSetIntact) {
  const Part a(line(4, 0));
  const ThrowingBox bad;
  KxGeometryISet set;
  set.add(a, 4);
  const std::size_t stamp = set.getTimeStamp();
  // The part throws while it is being added; size, stamp and numbering must be as if add had not
  // been called.
  EXPECT_THROW(set.add(bad, 2), std::runtime_error);
  EXPECT_EQ(set.getSize(), 4u);
  EXPECT_EQ(set.getTimeStamp(), stamp);
  EXPECT_EQ(set.getCoord(3), a.coords[3]);
  const std::vector<std::size_t> none;
#ifdef NDEBUG
  EXPECT_THROW(set.getCoord(4), std::out_of_range);
  EXPECT_THROW(KxGeometryISet().getCoord(0), std::out_of_range);
  EXPECT_THROW(set.update(&none), std::out_of_range);
#else
  // The death checks run in a child process, so the set in this process stays unchanged for the
  // stamp check below.
  EXPECT_DEATH(set.getCoord(4), "beyond the last node");
  EXPECT_DEATH(set.update(&none), "too few end ids");
#endif
  EXPECT_EQ(set.getTimeStamp(), stamp);
}

}  // namespace

}  // namespace test_kx_geometry_i_set
