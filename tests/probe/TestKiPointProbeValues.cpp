// interpolateScalar and interpolateVec3 against hand-made probe answers.
#include <gtest/gtest.h>

#include <vector>

#include "ProbeFixtures.h"
#include "gridlux/Gridlux.h"

namespace test_ki_point_probe_values {

namespace {

// A probe answer set by hand: cell, weights and found flag.
struct FixedCell : stubs::VolumeCell {
  // Node ids 10 to 13 differ from the local indices 0 to 3, so a field that returns its id shows
  // which weight met which node.
  FixedCell() : stubs::VolumeCell({10, 11, 12, 13}, {}, 6) {}
};

// The probe calls ignore their point and just return found, so a test needs no mesh and changes
// the answer by writing the public members. The cell id and cell pointer follow the same flag and
// cannot contradict it.
struct FixedUnstructured : KiPointProbeUnstructured {
  bool found = true;
  std::size_t cellId = 4;
  std::vector<double> weights;
  FixedCell cell;
  KbVec3d point{0, 0, 0};
  bool probe(const KbVec3d&, const KiCellFilterI*) override { return found; }
  bool probeFromCell(const KbVec3d&, std::size_t, const KiCellFilterI*) override { return found; }
  bool isFound() const override { return found; }
  std::size_t getCellId() const override { return found ? cellId : UNDEFINED_ID; }
  const KbVec3d& getPoint() const override { return point; }
  // Replaces the caller's whole vector, so its size may be above or below the cell's node count.
  void getWeights(std::vector<double>& w) const override { w = weights; }
  const KiCell* getCell() const override { return found ? &cell : nullptr; }
};

struct FixedIjk : KiPointProbeIjk {
  bool found = true;
  std::vector<double> weights;
  bool probe(const KbVec3d&, const KiCellFilterIjk*) override { return found; }
  bool probeFromCell(const KbVec3d&, std::size_t, std::size_t, std::size_t,
                     const KiCellFilterIjk*) override {
    return found;
  }
  bool isFound() const override { return found; }
  // The three indices differ, so a mix-up of axes shows in a field that weighs them differently. A
  // miss sets all three to UNDEFINED_ID.
  void getCellId(std::size_t& i, std::size_t& j, std::size_t& k) const override {
    i = found ? 1 : UNDEFINED_ID;
    j = found ? 2 : UNDEFINED_ID;
    k = found ? 3 : UNDEFINED_ID;
  }
  void getWeights(std::vector<double>& w) const override { w = weights; }
};

TEST(KiPointProbeValues, UnstructuredForms) {
  const probefix::FieldI<double> byId([](std::size_t id) { return double(id); },
                                      KiDataSet::PER_NODE);
  const probefix::FieldI<double> perCell([](std::size_t id) { return 100.0 + double(id); },
                                         KiDataSet::PER_CELL);
  const probefix::FieldI<KbVec3d> vec3([](std::size_t id) { return KbVec3d(double(id), 1, 0); },
                                       KiDataSet::PER_NODE);
  FixedUnstructured probe;
  probe.weights = {0.1, 0.2, 0.3, 0.4, 99, 99};  // entries past the cell's nodes are not read
  // 0.1 * 10 + 0.2 * 11 + 0.3 * 12 + 0.4 * 13 = 12.
  EXPECT_DOUBLE_EQ(interpolateScalar(probe, byId), 1.0 + 2.2 + 3.6 + 5.2);
  // A per-cell field gives the value of cell 4 itself, 100 + 4, with no weighting.
  EXPECT_DOUBLE_EQ(interpolateScalar(probe, perCell), 104.0);
  const KbVec3d v = interpolateVec3(probe, vec3);
  EXPECT_DOUBLE_EQ(v.x, 12.0);
  EXPECT_DOUBLE_EQ(v.y, 1.0);
  // Fewer weights than nodes: nothing is read past them.
  probe.weights = {0.5, 0.5};
  // Only nodes 10 and 11 count: 0.5 * 10 + 0.5 * 11.
  EXPECT_DOUBLE_EQ(interpolateScalar(probe, byId), 10.5);
  probe.weights.clear();
  EXPECT_EQ(interpolateScalar(probe, byId), 0.0);
  probe.found = false;
  EXPECT_EQ(interpolateScalar(probe, byId), 0.0);
  EXPECT_EQ(interpolateScalar(probe, perCell), 0.0);
  EXPECT_EQ(interpolateVec3(probe, vec3), KbVec3d(0, 0, 0));
}

TEST(KiPointProbeValues, IjkForms) {
  // Each axis has its own decimal digit: node (2, 2, 3) reads 322.
  const probefix::FieldIjk<double> corners(
      [](std::size_t i, std::size_t j, std::size_t k) { return double(i + 10 * j + 100 * k); },
      KiDataSet::PER_NODE);
  const probefix::FieldIjk<double> perCell(
      [](std::size_t i, std::size_t j, std::size_t k) { return double(i * j * k); },
      KiDataSet::PER_CELL);
  FixedIjk probe;
  // On node (i + 1, j, k): that node's value.
  probe.weights = {0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(interpolateScalar(probe, corners), 2.0 + 20 + 300);
  probe.weights.assign(8, 0.125);
  // Equal weights give the mean of the eight corners: i averages 1.5, j 2.5 and k 3.5, hence
  // 376.5.
  EXPECT_DOUBLE_EQ(interpolateScalar(probe, corners), 1.5 + 25 + 350);
  // The value of cell (1, 2, 3), 1 * 2 * 3, whatever the weights.
  EXPECT_EQ(interpolateScalar(probe, perCell), 6.0);
  probe.weights = {1.0};  // a short vector reads as zeros beyond it
  EXPECT_EQ(interpolateScalar(probe, corners), 321.0);
  probe.found = false;
  // The weight left from above would still give 321, so the zero comes from the found flag.
  EXPECT_EQ(interpolateScalar(probe, corners), 0.0);
  EXPECT_EQ(interpolateScalar(probe, perCell), 0.0);
}

// A set whose values are themselves interpolated (its get probes again on the same thread): the
// inner interpolation must not disturb the weights the outer one is summing with.
TEST(KiPointProbeValues, NestedInterpolationKeepsTheOuterWeights) {
  const probefix::FieldI<double> byId([](std::size_t id) { return double(id); },
                                      KiDataSet::PER_NODE);
  FixedUnstructured inner;
  inner.weights = {1, 0, 0, 0};  // node 10
  // Each get runs a whole interpolation on inner, which yields 10, while the outer sum is under
  // way; node id thus reads 10 * id.
  const probefix::FieldI<double> nested(
      [&](std::size_t id) { return double(id) * interpolateScalar(inner, byId); },
      KiDataSet::PER_NODE);
  FixedUnstructured outer;
  outer.weights = {0.25, 0.5, 0.125, 0.125};
  // Expected 111.25. Were the outer sum to go on with the inner weights {1, 0, 0, 0}, the terms of
  // nodes 11 to 13 would vanish.
  EXPECT_DOUBLE_EQ(interpolateScalar(outer, nested),
                   10 * (10 * 0.25 + 11 * 0.5 + 12 * 0.125 + 13 * 0.125));
  // A plain interpolation after the nested one still uses the outer probe's own weights: 11.125.
  EXPECT_DOUBLE_EQ(interpolateScalar(outer, byId), 10 * 0.25 + 11 * 0.5 + 12 * 0.125 + 13 * 0.125);
}

}  // namespace

}  // namespace test_ki_point_probe_values
