// The request parameters of a grid-plane slice on its change tracker.
#pragma once

#include <limits>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "gridlux/KbVec3.h"

// The normal (Shape), the distance (Level) and the step (Factor); a change of any rebuilds.
// Distance and step compare with ==. Normals compare by direction: one pointing the same way as
// the recorded one (cross product exactly zero, dot product positive) leaves the plane unchanged,
// and one that points no way, not even its own (zero, non-finite or overflowing), always rebuilds.
struct KxGridPlaneSliceParameters {
  static void watch(KxChangeTracker& changes) {
    changes.watchParameter(KxParameter::Shape, KxChange::Rebuild);
    changes.watchParameter(KxParameter::Level, KxChange::Rebuild);
    changes.watchParameter(KxParameter::Factor, KxChange::Rebuild);
  }

  // The request's parameters; a normal pointing the same way as the recorded one is set as that.
  static void set(KxChangeTracker& changes, const KbVec3<double>& normal, double distance,
                  double step) {
    changes.setParameter(KxParameter::Level, distance);
    changes.setParameter(KxParameter::Factor, step);
    const std::vector<double>& recorded = changes.recordedValues(KxParameter::Shape);
    if (!changes.isUnrecorded() && recorded.size() == 3 &&
        pointsSameWay(KbVec3<double>(recorded[0], recorded[1], recorded[2]), normal)) {
      changes.setParameter(KxParameter::Shape, recorded.data(), recorded.size());
    } else {
      setRebuiltNormal(changes, normal);
    }
  }

  // The normal the record takes at a rebuild: the request's own, NaN when it points no way.
  static void setRebuiltNormal(KxChangeTracker& changes, const KbVec3<double>& normal) {
    if (pointsSameWay(normal, normal)) {
      changes.setParameter(KxParameter::Shape, {normal.x, normal.y, normal.z});
    } else {
      changes.setParameter(KxParameter::Shape, std::numeric_limits<double>::quiet_NaN());
    }
  }

  static bool pointsSameWay(const KbVec3<double>& a, const KbVec3<double>& b) {
    const KbVec3<double> c = a.cross(b);
    return c.x == 0.0 && c.y == 0.0 && c.z == 0.0 && a.dot(b) > 0.0;
  }
};
