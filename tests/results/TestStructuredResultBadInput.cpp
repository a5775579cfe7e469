// Indices outside structured result sets and surfaces: an assertion in debug builds, otherwise
// std::out_of_range with nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "InterfaceStubs.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KeXtractedDataSetIjk.h"
#include "gridlux/KeXtractedSurfaceMeshRectilinear.h"

namespace test_structured_result_bad_input {

namespace {

using stubs::dump;
// The largest index makes i + j * ni wrap around to a small value: in a set three wide, (kMax, 1)
// sums to kMax + 3, which is 2 and lies inside the six values. A bound check on the wrapped sum
// alone would let it through.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// Filled objects, and empty ones as a new extractor holds them.
struct Results {
  KeXtractedScalarSetIj<double> ij{"ij", KiDataSet::PER_NODE};
  KeXtractedVec3SetIjk<KbVec3d> ijk{"ijk", KiDataSet::PER_NODE};
  KeXtractedScalarSetIjk<int> ids{"ids", KiDataSet::PER_CELL};
  KeXtractedSurfaceMeshRectilinear surface;
  KeXtractedScalarSetIj<double> emptyIj{"e", KiDataSet::PER_NODE};
  KeXtractedSurfaceMeshRectilinear emptySurface;

  // The sizes fix the first flat index that must be refused: 6 for ij, 8 for ijk, 2 for ids and 2
  // for the surface's cells. Two by one cells need three x and two y coordinates, so getX(3) and
  // getY(2) are each one past the end.
  Results() {
    ij.resize(3, 2, 1.0);
    ijk.resize(2, 2, 2, KbVec3d(1, 1, 1));
    ids.resize(2, 1, 1, 4);
    surface.setDimensions(2, 1);
    surface.setXCoords({0, 1, 2});
    surface.setYCoords({0, 1});
  }

  // Everything a wrong write could change: values, flags, stamps.
  std::string state() const {
    return dump(static_cast<const KiDataSet&>(ij)) + dump(static_cast<const KiDataSet&>(ijk)) +
           dump(static_cast<const KiDataSet&>(ids)) + dump(static_cast<const KiMesh&>(surface)) +
           std::to_string(ij.getTimeStamp()) + std::to_string(surface.getTimeStamp());
  }
};

struct Row {
  const char* what;
  std::function<void(Results&)> call;
};

// Each call takes the Results it works on, so the table holds no objects of its own and is built
// once, on first use.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"Ij get past the last row", [](Results& r) { r.ij.get(0, 2); }},
      {"Ij get past the last value", [](Results& r) { r.ij.get(3, 1); }},
      {"Ij get whose index would wrap around", [](Results& r) { r.ij.get(kMax, 1); }},
      {"Ij set past the last value", [](Results& r) { r.ij.set(0, 2, 9.0); }},
      {"Ij get on an empty set", [](Results& r) { r.emptyIj.get(0, 0); }},
      {"Ijk get past the last layer", [](Results& r) { r.ijk.get(0, 0, 2); }},
      {"Ijk get whose index would wrap around", [](Results& r) { r.ijk.get(1, kMax, 1); }},
      {"Ijk set past the last value", [](Results& r) { r.ijk.set(2, 1, 1, KbVec3d(9, 9, 9)); }},
      {"int Ijk set past the last value", [](Results& r) { r.ids.set(0, 1, 0, 9); }},
      {"getX past the array", [](Results& r) { r.surface.getX(3); }},
      {"getY past the array", [](Results& r) { r.surface.getY(2); }},
      {"getX on an empty surface", [](Results& r) { r.emptySurface.getX(0); }},
      {"isDead past the cells", [](Results& r) { r.surface.isDead(0, 1); }},
      {"isDead on an empty surface", [](Results& r) { r.emptySurface.isDead(0, 0); }},
      {"setDeadCell past the cells", [](Results& r) { r.surface.setDeadCell(2, 0, true); }},
      {"setDeadCell whose index would wrap around",
       [](Results& r) { r.surface.setDeadCell(kMax, 1, true); }},
  };
  return table;
}

TEST(StructuredResultDeathTest, IndicesOutsideTheValuesOrCellsAreRefused) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    // A fresh object for each row keeps one row's damage from showing up in the next.
    Results r;
#ifdef NDEBUG
    // Taken before the call, because a setter that wrote first and threw afterwards would still
    // pass the exception check.
    const std::string before = r.state();
    EXPECT_THROW(row.call(r), std::out_of_range);
    EXPECT_EQ(r.state(), before);
    EXPECT_FALSE(r.surface.hasDeadCells());
#else
    // The call runs in a child process whose error output must match the word, so this process has
    // no changed state to compare.
    EXPECT_DEATH(row.call(r), "outside");
#endif
  }
}

TEST(StructuredResult, OnlyTheFlatIndexIsBounded) {
  // (3, 0) of a set three wide is flat index 3, the value (0, 1): inside the values.
  Results r;
  // The other values are 1.0, so reading 5.0 through (3, 0) proves that both pairs reach the same
  // slot. A separate check of i against the width would make this test fail.
  r.ij.set(0, 1, 5.0);
  EXPECT_EQ(r.ij.get(3, 0), 5.0);
}

}  // namespace

}  // namespace test_structured_result_bad_input
