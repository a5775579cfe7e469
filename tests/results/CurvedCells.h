// Quadratic test cells written from their shape functions: the curved parents of the geometric
// tessellator tests.
#pragma once

#include <cstddef>
#include <vector>

#include "PolygonMesh.h"
#include "Tri6SphereMesh.h"
#include "gridlux/KbVec3.h"

namespace curved {

using Vec = KbVec3<double>;

using Tri6Cell = app::Tri6Cell;

using Line3Cell = app::Line3Cell;

// The paraboloid z = x^2 + y^2 over (u, v): a quadratic map, so a 6-node triangle whose nodes lie
// on it is exactly that surface.
inline Vec paraboloid(double u, double v) { return Vec(u, v, u * u + v * v); }

}  // namespace curved
