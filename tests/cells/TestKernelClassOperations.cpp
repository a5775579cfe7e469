// Protected class operations of the kernels: flag-only initClass / exitClass, cotangents.
#include <gtest/gtest.h>

#include "gridlux/KxPolygonCellExtract.h"
#include "gridlux/KxPolyhedronCellExtract.h"
#include "gridlux/KxQuadrangleCellExtract.h"

namespace test_kernel_class_operations {

namespace {

// The protected class operations are open to derived classes, as to an application's.
template <class K>
struct Access : K {
  static bool init() { return K::initClass(); }
  static void exit() { K::exitClass(); }
};

template <class K>
void checkFlagCycle() {
  const bool before = K::s_isInit;
  Access<K>::exit();
  EXPECT_FALSE(K::s_isInit);
  EXPECT_TRUE(Access<K>::init());
  EXPECT_TRUE(K::s_isInit);
  EXPECT_TRUE(Access<K>::init());  // again: nothing changes
  EXPECT_TRUE(K::s_isInit);
  if (!before) Access<K>::exit();
}

}  // namespace

TEST(KernelClassOperations, FlagOnlyKernelsCycle) {
  checkFlagCycle<KxQuadrangleCellExtract>();
  checkFlagCycle<KxPolygonCellExtract>();
  checkFlagCycle<KxPolyhedronCellExtract>();
}

TEST(KernelClassOperations, PolygonAndPolyhedronCotangents) {
  struct Polygon : KxPolygonCellExtract {
    using KxPolygonCellExtract::cot;
  };
  struct Polyhedron : KxPolyhedronCellExtract {
    using KxPolyhedronCellExtract::cot;
  };
  const KbVec3<double> x(1, 0, 0), diag(1, 1, 0), z(0, 0, 1);
  EXPECT_DOUBLE_EQ(Polygon::cot(x, diag, z), 1.0);      // 45 degrees
  EXPECT_DOUBLE_EQ(Polygon::cot(diag, x, z), -1.0);     // sign follows the normal
  EXPECT_DOUBLE_EQ(Polygon::cot(x, x, z), 1.0 / 1e-6);  // zero denominator becomes +1e-6
  EXPECT_DOUBLE_EQ(Polyhedron::cot(x, diag), 1.0);
  EXPECT_DOUBLE_EQ(Polyhedron::cot(diag, x), 1.0);  // |a x b| keeps the sign of a . b
  EXPECT_DOUBLE_EQ(Polyhedron::cot(x, KbVec3<double>(-2, 0, 0)), -2.0 / 1e-6);
}

}  // namespace test_kernel_class_operations
