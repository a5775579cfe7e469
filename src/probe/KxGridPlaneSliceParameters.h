// The inputs of a grid-plane slice at its last rebuild.
#pragma once

#include <cstdlib>

#include "framework/KxInputTimeStamps.h"
#include "gridlux/KbVec3.h"

// The stamps (all "none" at first) and the normal as passed, distance and step, which start from
// arbitrary values: the first extraction always rebuilds.
class KxGridPlaneSliceParameters : public KxInputTimeStamps {
 public:
  KxGridPlaneSliceParameters(const KiTopology* topology, const KiGeometry* geometry)
      : KxInputTimeStamps(topology, geometry),
        normal(double(std::rand()), double(std::rand()), double(std::rand())),
        distance(double(std::rand())),
        step(double(std::rand())) {}

  // Whether the stamps match and the plane and step are those recorded: a normal pointing the
  // same way (cross product exactly zero, dot product positive), equal distance and step.
  bool isUnchanged(const KbVec3<double>& newNormal, double newDistance, double newStep,
                   const KiCellFilter* cellFilter) const {
    if (isMeshChanged(cellFilter)) return false;
    const KbVec3<double> c = normal.cross(newNormal);
    return c.x == 0.0 && c.y == 0.0 && c.z == 0.0 && normal.dot(newNormal) > 0.0 &&
           distance == newDistance && step == newStep;
  }
  // Records the stamps and the parameters of a completed rebuild.
  void update(const KbVec3<double>& newNormal, double newDistance, double newStep,
              const KiCellFilter* cellFilter) {
    KxInputTimeStamps::update(cellFilter);
    normal = newNormal;
    distance = newDistance;
    step = newStep;
  }

  KbVec3<double> normal;
  double distance;
  double step;
};
