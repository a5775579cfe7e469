// Shape functor of an infinite cylinder: the distance to its axis line minus the radius.
#pragma once

#include "framework/KxShapeFunctor.h"

// The axis is stored as a unit vector, or (0,0,0) for a zero axis, in which case the values are
// those of the sphere of the same centre and radius. The centre starts from random components,
// the axis from (0,0,0) and the radius from NaN.
class KxCylinderFunctor : public KxShapeFunctor {
 public:
  KxCylinderFunctor();

  // Stores the cylinder with one new stamp when it changed: a centre or radius that differs
  // (exact comparison, NaN never equal), or an axis that turned. A negated or rescaled axis has
  // not turned.
  void setCylinder(const KbVec3<double>& center, const KbVec3<double>& axis, double radius);

  // Distance from point to the axis line through the centre, minus the radius.
  double getValue(const KbVec3<double>& point) const override;

  // True when axis, compared with the stored unit axis, counts as a turn: its cross product with
  // the stored axis exceeds 1e-6 in squared length, as given or normalised (so a short axis hides
  // no turn); exactly one of the two is (0,0,0); or either holds a NaN (an infinite axis is
  // stored as one).
  bool isAxisTurned(const KbVec3<double>& axis) const;

  const KbVec3<double>& getCenter() const { return m_center; }
  const KbVec3<double>& getAxis() const { return m_axis; }
  double getRadius() const { return m_radius; }

 private:
  KbVec3<double> m_center;
  KbVec3<double> m_axis;
  double m_radius;
};
