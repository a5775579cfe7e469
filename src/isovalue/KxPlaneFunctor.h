// Shape functor of a plane: the signed distance times the normal's length.
#pragma once

#include "framework/KxShapeFunctor.h"

// The normal is kept as given, not normalised. The normal starts from random components and the
// distance from NaN, so the first setPlane always counts as a change.
class KxPlaneFunctor : public KxShapeFunctor {
 public:
  KxPlaneFunctor();

  // Stores the plane n.P = distance; a new stamp for the normal when it differs, and another for
  // the distance when it differs. Doubles compare exactly; a NaN never equals anything.
  void setPlane(const KbVec3<double>& normal, double distance);

  // ((ny Py + nx Px) + nz Pz) - distance: positive on the side the normal points to.
  double getValue(const KbVec3<double>& point) const override;
  void getValues(const KbVec3<double>* points, std::size_t count, double* values) const override;

  // The value at point of the plane (normal, distance), as getValue computes it.
  static double valueAt(const KbVec3<double>& normal, double distance,
                        const KbVec3<double>& point) {
    return ((normal.y * point.y + normal.x * point.x) + normal.z * point.z) - distance;
  }

  const KbVec3<double>& getNormal() const { return m_normal; }
  double getDistance() const { return m_distance; }

 private:
  KbVec3<double> m_normal;
  double m_distance;
};
