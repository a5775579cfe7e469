// The three-component vector: arithmetic, normalisation and its text form.
#include <gtest/gtest.h>

#include <sstream>

#include "gridlux/KbVec3.h"

namespace test_kb_vec3 {

TEST(KbVec3, Arithmetic) {
  const KbVec3d a(1, 2, 3), b(4, -5, 6);
  EXPECT_EQ(a + b, KbVec3d(5, -3, 9));
  EXPECT_EQ(a - b, KbVec3d(-3, 7, -3));
  EXPECT_EQ(a * 2.0, KbVec3d(2, 4, 6));
  EXPECT_EQ(2.0 * a, KbVec3d(2, 4, 6));
  EXPECT_EQ(b / 2.0, KbVec3d(2, -2.5, 3));
  EXPECT_EQ(-a, KbVec3d(-1, -2, -3));
  EXPECT_EQ(a.dot(b), 4.0 - 10.0 + 18.0);
  EXPECT_EQ(KbVec3d(1, 0, 0).cross(KbVec3d(0, 1, 0)), KbVec3d(0, 0, 1));
  EXPECT_EQ(a.cross(b).dot(a), 0.0);
  EXPECT_EQ(KbVec3d(3, 4, 12).length(), 13.0);
  EXPECT_EQ(KbVec3d(3, 4, 12).sqrLength(), 169.0);
  EXPECT_EQ(KbVec3d(), KbVec3d(0, 0, 0));
  EXPECT_NE(a, b);
}

TEST(KbVec3, IndexAccess) {
  KbVec3d v(1, 2, 3);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 2.0);
  EXPECT_EQ(v[2], 3.0);
  v[1] = 7;
  EXPECT_EQ(v.y, 7.0);
  v.setValue(4, 5, 6);
  EXPECT_EQ(v, KbVec3d(4, 5, 6));
}

TEST(KbVec3, Normalize) {
  KbVec3d v(3, 0, 4);
  EXPECT_EQ(v.normalize(), 5.0);
  EXPECT_EQ(v, KbVec3d(0.6, 0, 0.8));

  KbVec3d zero(0, 0, 0);
  zero.normalize();
  EXPECT_EQ(zero, KbVec3d(0, 0, 0));

  // Negative zeros have length exactly 0 and become plain zeros, not NaN.
  KbVec3d negativeZero(-0.0, 0.0, -0.0);
  negativeZero.normalize();
  EXPECT_EQ(negativeZero, KbVec3d(0, 0, 0));

  // A tiny vector is still divided by its length.
  KbVec3d tiny(1e-150, 0, 0);
  tiny.normalize();
  EXPECT_EQ(tiny, KbVec3d(1, 0, 0));
}

TEST(KbVec3, Output) {
  std::ostringstream os;
  os << KbVec3d(0, 1.5, -2) << KbVec3d(1e-7, 1e21, 0.1);
  EXPECT_EQ(os.str(), "(0,1.5,-2)(1e-07,1e+21,0.1)");
}

}  // namespace test_kb_vec3
