// Shape functor of a sphere: the distance to the centre minus the radius.
#pragma once

#include "framework/KxShapeFunctor.h"

// The centre starts from random components and the radius from NaN, so the first setSphere
// always counts as a change.
class KxSphereFunctor : public KxShapeFunctor {
 public:
  KxSphereFunctor();

  // Stores centre and radius with one new stamp when either differs (exact comparison; a NaN
  // never equals anything).
  void setSphere(const KbVec3<double>& center, double radius);

  // sqrt((dx dx + dy dy) + dz dz) - radius with d = point - center: negative inside.
  double getValue(const KbVec3<double>& point) const override;

  const KbVec3<double>& getCenter() const { return m_center; }
  double getRadius() const { return m_radius; }

 private:
  KbVec3<double> m_center;
  double m_radius;
};
