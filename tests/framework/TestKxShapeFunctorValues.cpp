// Per-node shape-functor values: node range, untouched set when unchanged, recomputation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "FrameworkTestMeshes.h"
#include "framework/KxShapeFunctorValues.h"

namespace test_kx_shape_functor_values {

namespace {

class Plane : public KxShapeFunctor {
 public:
  double offset = 0;
  mutable int calls = 0;
  void setOffset(double o) {
    offset = o;
    updateTimeStamp();
  }
  double getValue(const KbVec3<double>& p) const override {
    ++calls;
    return p.x + 2 * p.y - offset;
  }
};

TEST(KxShapeFunctorValues, ValuesFromBeginToEndNodeId) {
  fwtest::Mesh mesh(8);  // nodes 0 .. 9
  mesh.topology.beginNode = 3;
  ASSERT_EQ(mesh.topology.endNode, 10u);
  KxShapeFunctorValues values(mesh);
  Plane plane;
  KeXtractedScalarSetI<double> set("shape", KiDataSet::PER_NODE);

  values.update(plane, set);
  ASSERT_EQ(set.getSize(), 10u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(set.get(i), 0.0);
  for (std::size_t i = 3; i < 10; ++i) {
    const KbVec3<double> p = mesh.geometry.coords[i];
    EXPECT_EQ(set.get(i), p.x + 2 * p.y) << i;
  }
  EXPECT_EQ(plane.calls, 7);

  // Unchanged mesh and functor: neither the values nor the set's stamp move.
  const std::size_t stamp = set.getTimeStamp();
  values.update(plane, set);
  EXPECT_EQ(set.getTimeStamp(), stamp);
  EXPECT_EQ(plane.calls, 7);

  // A new functor parameter recomputes every value.
  plane.setOffset(1.0);
  values.update(plane, set);
  EXPECT_NE(set.getTimeStamp(), stamp);
  EXPECT_EQ(set.get(4), 4.0 + 0.0 - 1.0);
  EXPECT_EQ(plane.calls, 14);
  EXPECT_EQ(values.getChanges().recordedStamp(KxInput::Functor), plane.getTimeStamp());

  // So does a geometry change.
  mesh.geometry.coords[5] = KbVec3<double>(10, 0, 0);
  mesh.geometry.touch();
  values.update(plane, set);
  EXPECT_EQ(set.get(5), 9.0);
  EXPECT_EQ(plane.calls, 21);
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
  KeXtractedScalarSetI<double> set("shape", KiDataSet::PER_NODE);
  EXPECT_THROW(values.update(functor, set), std::runtime_error);
  EXPECT_TRUE(values.getChanges().isUnrecorded());
  functor.fail = false;
  values.update(functor, set);  // the next call does the work
  EXPECT_EQ(set.get(3), 1.0);
}

}  // namespace

}  // namespace test_kx_shape_functor_values
