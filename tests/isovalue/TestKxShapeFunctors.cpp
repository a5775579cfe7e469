// Plane, sphere and cylinder functors: golden values, evaluation order, and when a setter counts
// as a change (one stamp per change, none otherwise).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gridlux/KxTimeStamp.h"
#include "isovalue/KxCylinderFunctor.h"
#include "isovalue/KxPlaneFunctor.h"
#include "isovalue/KxSphereFunctor.h"

namespace test_kx_shape_functors {

namespace {

using V = KbVec3<double>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The number of stamps that call took from the process-wide counter.
std::size_t stampsTaken(const std::function<void()>& call) {
  const std::size_t before = KxTimeStamp::getTimeStamp();
  call();
  return KxTimeStamp::getTimeStamp() - before - 1;
}

TEST(KxShapeFunctors, GoldenValues) {
  KxPlaneFunctor plane;
  plane.setPlane(V(0, 2, 0), 2);
  EXPECT_EQ(plane.getValue(V(5, 3, 7)), 4.0);
  KxSphereFunctor sphere;
  sphere.setSphere(V(1, 1, 1), 1);
  EXPECT_EQ(sphere.getValue(V(1, 1, 3)), 1.0);
  KxCylinderFunctor cylinder;
  cylinder.setCylinder(V(0, 0, 0), V(0, 0, 5), 1);
  EXPECT_EQ(cylinder.getValue(V(3, 4, 9)), 4.0);
  EXPECT_EQ(cylinder.getAxis(), V(0, 0, 1));

  // The plane's normal is not normalised: the value is the distance times its length.
  EXPECT_EQ(plane.getValue(V(0, 1, 0)), 0.0);
  EXPECT_EQ(plane.getValue(V(0, 0, 0)), -2.0);
  // A negative radius puts every point outside.
  sphere.setSphere(V(0, 0, 0), -1);
  EXPECT_EQ(sphere.getValue(V(0, 0, 0)), 1.0);
}

// The sums run in the documented order, which decides the last bits of the values.
TEST(KxShapeFunctors, EvaluationOrder) {
  const V n(0.1, 0.7, 0.3), p(1e16, 3.3, -1e16);
  KxPlaneFunctor plane;
  plane.setPlane(n, 0.25);
  EXPECT_EQ(plane.getValue(p), ((n.y * p.y + n.x * p.x) + n.z * p.z) - 0.25);

  const V c(0.5, -0.25, 2.0), q(1.1, 2.3, -0.7);
  KxSphereFunctor sphere;
  sphere.setSphere(c, 0.3);
  const V d = q - c;
  EXPECT_EQ(sphere.getValue(q), std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z) - 0.3);

  KxCylinderFunctor cylinder;
  cylinder.setCylinder(c, V(1, 2, 3), 0.3);
  const V u = cylinder.getAxis();
  const double t = (d.y * u.y + d.x * u.x) + d.z * u.z;
  const V r(t * u.x - d.x, t * u.y - d.y, t * u.z - d.z);
  EXPECT_EQ(cylinder.getValue(q), std::sqrt((r.y * r.y + r.x * r.x) + r.z * r.z) - 0.3);
}

// A batch of any length gives each point's getValue bit for bit, for every functor (the plane
// evaluates its batches itself, two points at a time), with points that cancel to the last bit,
// are infinite or not numbers.
TEST(KxShapeFunctors, BatchEqualsPointByPoint) {
  KxPlaneFunctor plane;
  plane.setPlane(V(0.1, 0.7, 0.3), 0.25);
  KxSphereFunctor sphere;
  sphere.setSphere(V(0.5, -0.25, 2.0), 0.3);
  KxCylinderFunctor cylinder;
  cylinder.setCylinder(V(0.5, -0.25, 2.0), V(1, 2, 3), 0.3);
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<V> points = {V(1e16, 3.3, -1e16), V(1.1, 2.3, -0.7), V(0, 0, 0),
                                 V(inf, 0, 1),        V(kNaN, 1, 2),     V(-0.0, 1e-300, 5)};
  for (const KxShapeFunctor* f : std::vector<const KxShapeFunctor*>{&plane, &sphere, &cylinder}) {
    for (std::size_t count = 0; count <= points.size(); ++count) {
      std::vector<double> batch(count + 1, 42.0);
      f->getValues(points.data(), count, batch.data());
      for (std::size_t i = 0; i < count; ++i) {
        const double one = f->getValue(points[i]);
        EXPECT_TRUE(std::memcmp(&one, &batch[i], sizeof one) == 0) << count << " " << i;
      }
      EXPECT_EQ(batch.back(), 42.0) << count;  // nothing written past the batch
    }
  }
}

TEST(KxShapeFunctors, ZeroAxisCylinderIsTheSphere) {
  KxCylinderFunctor cylinder;
  cylinder.setCylinder(V(0.5, 0.5, 0.5), V(0, 0, 0), 0.3);
  KxSphereFunctor sphere;
  sphere.setSphere(V(0.5, 0.5, 0.5), 0.3);
  EXPECT_EQ(cylinder.getAxis(), V(0, 0, 0));
  for (const V& p : {V(0, 0, 0), V(0.9, 0.1, 0.4), V(0.5, 0.5, 2)})
    EXPECT_EQ(cylinder.getValue(p), sphere.getValue(p));
}

// Each case starts from a functor set once with the base parameters, then makes `call` twice:
// the stamps each call takes.
struct StampCase {
  std::string name;
  std::function<void()> call;
  std::size_t first, second;
};

TEST(KxShapeFunctors, StampsOfSetters) {
  KxPlaneFunctor plane;
  KxSphereFunctor sphere;
  KxCylinderFunctor cylinder;
  const V n(0, 0, 1), c(1, 2, 3);
  auto resetPlane = [&] { plane.setPlane(n, 1); };
  auto resetSphere = [&] { sphere.setSphere(c, 1); };
  auto resetCylinder = [&] { cylinder.setCylinder(c, V(0, 0, 1), 1); };

  const std::vector<StampCase> cases = {
      {"plane same", [&] { plane.setPlane(n, 1); }, 0, 0},
      {"plane -0 normal", [&] { plane.setPlane(V(-0.0, 0, 1), 1); }, 0, 0},
      {"plane new distance", [&] { plane.setPlane(n, 2); }, 1, 0},
      {"plane new normal", [&] { plane.setPlane(V(0, 1, 0), 1); }, 1, 0},
      {"plane new normal and distance", [&] { plane.setPlane(V(0, 1, 0), 2); }, 2, 0},
      {"plane NaN distance", [&] { plane.setPlane(n, kNaN); }, 1, 1},
      {"plane NaN normal", [&] { plane.setPlane(V(kNaN, 0, 1), 1); }, 1, 1},
      {"sphere same", [&] { sphere.setSphere(c, 1); }, 0, 0},
      {"sphere new radius", [&] { sphere.setSphere(c, 2); }, 1, 0},
      {"sphere new center", [&] { sphere.setSphere(V(1, 2, 4), 1); }, 1, 0},
      {"sphere new center and radius", [&] { sphere.setSphere(V(1, 2, 4), 2); }, 1, 0},
      {"sphere NaN radius", [&] { sphere.setSphere(c, kNaN); }, 1, 1},
      {"sphere NaN center", [&] { sphere.setSphere(V(1, kNaN, 3), 1); }, 1, 1},
      {"cylinder same", [&] { cylinder.setCylinder(c, V(0, 0, 1), 1); }, 0, 0},
      {"cylinder negated axis", [&] { cylinder.setCylinder(c, V(0, 0, -1), 1); }, 0, 0},
      {"cylinder scaled axis", [&] { cylinder.setCylinder(c, V(0, 0, 7), 1); }, 0, 0},
      {"cylinder tiny scaled axis", [&] { cylinder.setCylinder(c, V(0, 0, 1e-9), 1); }, 0, 0},
      {"cylinder turned axis", [&] { cylinder.setCylinder(c, V(1, 0, 0), 1); }, 1, 0},
      // |A x U|^2 = 1e-8 as passed: only the normalised test sees the turn.
      {"cylinder short turned axis", [&] { cylinder.setCylinder(c, V(1e-4, 0, 0), 1); }, 1, 0},
      // A long axis shows a small turn: 1e6 * 1e-10 = 1e-4 > 1e-6.
      {"cylinder long slightly turned axis",
       [&] { cylinder.setCylinder(c, V(1e3 * std::sin(1e-5), 0, 1e3 * std::cos(1e-5)), 1); }, 1, 0},
      {"cylinder zero axis", [&] { cylinder.setCylinder(c, V(0, 0, 0), 1); }, 1, 0},
      {"cylinder NaN axis", [&] { cylinder.setCylinder(c, V(0, kNaN, 1), 1); }, 1, 1},
      {"cylinder new radius", [&] { cylinder.setCylinder(c, V(0, 0, 1), 2); }, 1, 0},
      {"cylinder new center", [&] { cylinder.setCylinder(V(0, 0, 0), V(0, 0, 1), 1); }, 1, 0},
      {"cylinder NaN radius", [&] { cylinder.setCylinder(c, V(0, 0, 1), kNaN); }, 1, 1},
  };
  for (const StampCase& k : cases) {
    resetPlane();
    resetSphere();
    resetCylinder();
    EXPECT_EQ(stampsTaken(k.call), k.first) << k.name;
    EXPECT_EQ(stampsTaken(k.call), k.second) << k.name;
  }
}

TEST(KxShapeFunctors, ZeroAxisStoredCountsTurnsToAndFromIt) {
  KxCylinderFunctor cylinder;
  const V c(1, 2, 3);
  cylinder.setCylinder(c, V(0, 0, 0), 1);
  EXPECT_EQ(stampsTaken([&] { cylinder.setCylinder(c, V(0, 0, 0), 1); }), 0u);
  EXPECT_EQ(stampsTaken([&] { cylinder.setCylinder(c, V(0, 1, 0), 1); }), 1u);
  EXPECT_EQ(cylinder.getAxis(), V(0, 1, 0));
  EXPECT_EQ(stampsTaken([&] { cylinder.setCylinder(c, V(0, 0, 0), 1); }), 1u);
  EXPECT_EQ(cylinder.getAxis(), V(0, 0, 0));
}

// A stored NaN axis, from a NaN or an infinite component, never hides the next axis.
TEST(KxShapeFunctors, NonFiniteAxisStoredCountsTheNextAxisAsATurn) {
  const V c(1, 2, 3);
  const double inf = std::numeric_limits<double>::infinity();
  for (const V& bad : {V(0, kNaN, 1), V(inf, 0, 0), V(0, -inf, inf)}) {
    KxCylinderFunctor cylinder;
    cylinder.setCylinder(c, bad, 1);
    EXPECT_EQ(stampsTaken([&] { cylinder.setCylinder(c, V(0, 0, 2), 1); }), 1u);
    EXPECT_EQ(cylinder.getAxis(), V(0, 0, 1));
    EXPECT_EQ(cylinder.getValue(V(3, 2, 7)), 1.0);
  }
}

// An axis whose squared length under- or overflows is still a direction, not a zero axis.
TEST(KxShapeFunctors, HugeAndTinyAxesAreDirections) {
  const V c(1, 2, 3);
  for (const V& axis : {V(0, 0, 1e200), V(0, 0, -1e-170), V(0, 0, 5e-324), V(0, 0, 1.7e308)}) {
    KxCylinderFunctor cylinder;
    cylinder.setCylinder(c, axis, 1);
    EXPECT_EQ(cylinder.getAxis(), V(0, 0, axis.z > 0 ? 1 : -1)) << axis.z;
    EXPECT_EQ(cylinder.getValue(V(3, 2, 7)), 1.0) << axis.z;
    // Parallel to the stored axis: unchanged, and a turned one of the same size is a turn.
    EXPECT_EQ(stampsTaken([&] { cylinder.setCylinder(c, V(0, 0, 1), 1); }), 0u) << axis.z;
    EXPECT_EQ(stampsTaken([&] { cylinder.setCylinder(c, V(axis.z, 0, 0), 1); }), 1u) << axis.z;
    EXPECT_EQ(cylinder.getAxis(), V(axis.z > 0 ? 1 : -1, 0, 0)) << axis.z;
  }
}

TEST(KxShapeFunctors, FirstSetterCallIsAChange) {
  KxPlaneFunctor plane;
  KxSphereFunctor sphere;
  KxCylinderFunctor cylinder;
  const std::size_t p = plane.getTimeStamp(), s = sphere.getTimeStamp(),
                    c = cylinder.getTimeStamp();
  plane.setPlane(V(0, 0, 0), 0);
  sphere.setSphere(V(0, 0, 0), 0);
  cylinder.setCylinder(V(0, 0, 0), V(0, 0, 0), 0);
  EXPECT_GT(plane.getTimeStamp(), p);
  EXPECT_GT(sphere.getTimeStamp(), s);
  EXPECT_GT(cylinder.getTimeStamp(), c);
  EXPECT_TRUE(std::isnan(KxSphereFunctor().getRadius()));
  EXPECT_TRUE(std::isnan(KxPlaneFunctor().getDistance()));
  EXPECT_TRUE(std::isnan(KxCylinderFunctor().getRadius()));
}

}  // namespace

}  // namespace test_kx_shape_functors
