// Per-node shape-functor values: node range, untouched set when unchanged, recomputation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>

#include "FrameworkTestMeshes.h"
#include "framework/KxNodeValueSet.h"
#include "framework/KxShapeFunctorValues.h"
#include "gridlux/KeXtractedDataSetI.h"

namespace test_kx_shape_functor_values {

namespace {

class Plane : public KxShapeFunctor {
 public:
  double offset = 0;
  // Counted atomically: a parallel update calls getValue from several threads.
  mutable std::atomic<int> calls{0};
  void setOffset(double o) {
    offset = o;
    updateTimeStamp();
  }
  double getValue(const KbVec3<double>& p) const override {
    calls.fetch_add(1, std::memory_order_relaxed);
    return p.x + 2 * p.y - offset;
  }
};

// The result set of the functor's values asked node by node: 0.0 below the begin node id.
KeXtractedScalarSetI<double> valuesOneByOne(const fwtest::Mesh& mesh,
                                            const KxShapeFunctor& functor) {
  KeXtractedScalarSetI<double> values("shape", KiDataSet::PER_NODE);
  const std::size_t end = mesh.topology.endNode;
  values.resize(end);
  for (std::size_t i = 0; i < end; ++i)
    values.set(i, i < mesh.topology.beginNode ? 0.0 : functor.getValue(mesh.geometry.coords[i]));
  return values;
}

TEST(KxShapeFunctorValues, ValuesFromBeginToEndNodeId) {
  fwtest::Mesh mesh(8);  // nodes 0 .. 9
  mesh.topology.beginNode = 3;
  ASSERT_EQ(mesh.topology.endNode, 10u);
  KxShapeFunctorValues values(mesh);
  Plane plane;
  KxNodeValueSet set;

  values.update(plane, set);
  ASSERT_EQ(set.getSize(), 10u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(set.get(i), 0.0);
  for (std::size_t i = 3; i < 10; ++i) {
    const KbVec3<double> p = mesh.geometry.coords[i];
    EXPECT_EQ(set.get(i), p.x + 2 * p.y) << i;
  }
  EXPECT_EQ(plane.calls.load(), 7);

  // Unchanged mesh and functor: neither the values nor the set's stamp move.
  const std::size_t stamp = set.getTimeStamp();
  values.update(plane, set);
  EXPECT_EQ(set.getTimeStamp(), stamp);
  EXPECT_EQ(plane.calls.load(), 7);

  // A new functor parameter recomputes every value.
  plane.setOffset(1.0);
  values.update(plane, set);
  EXPECT_NE(set.getTimeStamp(), stamp);
  EXPECT_EQ(set.get(4), 4.0 + 0.0 - 1.0);
  EXPECT_EQ(plane.calls.load(), 14);
  EXPECT_EQ(values.getChanges().recordedStamp(KxInput::Functor), plane.getTimeStamp());

  // So does a geometry change.
  mesh.geometry.coords[5] = KbVec3<double>(10, 0, 0);
  mesh.geometry.touch();
  values.update(plane, set);
  EXPECT_EQ(set.get(5), 9.0);
  EXPECT_EQ(plane.calls.load(), 21);
}

TEST(KxShapeFunctorValues, StampsKeptWhenTheFunctorThrows) {
  struct Failing : KxShapeFunctor {
    mutable bool fail = true;
    double getValue(const KbVec3<double>&) const override {
      if (fail) throw std::runtime_error("functor");
      return 1.0;
    }
  };
  fwtest::Mesh mesh(2);
  KxShapeFunctorValues values(mesh);
  Failing functor;
  KxNodeValueSet set;
  EXPECT_THROW(values.update(functor, set), std::runtime_error);
  EXPECT_TRUE(values.getChanges().isUnrecorded());
  functor.fail = false;
  values.update(functor, set);  // the next call does the work
  EXPECT_EQ(set.get(3), 1.0);
}

// The library's own storage is reused from set to set (a released block goes to the cache, a
// set keeps its block when the values shrink): every mesh's values must still equal the
// functor's value at each node's coordinates, zero below the begin node id, with the bounds a
// result set of those values gives.
TEST(KxShapeFunctorValues, ReusedStorageHoldsOnlyTheCurrentValues) {
  struct Case {
    std::size_t cells, beginNode;
    double offset;
    bool parallel;
  };
  // Large, then smaller with ids below the begin node, medium, small, then larger than all.
  const Case cases[] = {{300000, 0, 1.0, true},   {200000, 5000, 2.0, false},
                        {20000, 9000, 3.0, true}, {10000, 4000, 4.0, false},
                        {100, 50, 5.0, false},    {400000, 1000, 6.0, true}};
  KxNodeValueSet kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    fwtest::Mesh mesh(c.cells);
    mesh.topology.beginNode = c.beginNode;
    Plane plane;
    plane.setOffset(c.offset);
    const KeXtractedScalarSetI<double> oracle = valuesOneByOne(mesh, plane);
    KxNodeValueSet fresh;
    KxShapeFunctorValues(mesh).update(plane, fresh, c.parallel);
    KxShapeFunctorValues(mesh).update(plane, kept, c.parallel);
    for (const KxNodeValueSet* set : {&fresh, &kept}) {
      ASSERT_EQ(set->getSize(), oracle.getSize());
      std::size_t size = 0;
      ASSERT_EQ(kxScalarArray(*set, size), set->data());
      ASSERT_EQ(size, set->getSize());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < size; ++i) differing += set->data()[i] != oracle.get(i);
      EXPECT_EQ(differing, 0u);
      EXPECT_EQ(set->getMin(), oracle.getMin());
      EXPECT_EQ(set->getMax(), oracle.getMax());
      EXPECT_THROW(set->get(size), std::out_of_range);
    }
  }
}

}  // namespace

}  // namespace test_kx_shape_functor_values
