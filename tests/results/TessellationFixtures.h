// The kit's pieces under the names the tessellation tests use.
#pragma once

#include "InterfaceStubs.h"
#include "PolygonMesh.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace tess_test {

using Vec = KbVec3d;
using Geometry = stubs::GeometryI;
using SurfaceCell = app::PolygonCell;
using LineCell = app::PolylineCell;
using SurfaceTopology = app::PolygonTopology;
using SurfaceMesh = app::PolygonMesh;
template <typename T>
using DataSet = app::DataSet<T>;
using Filter = app::CellFilter;
using HexCell = app::UnitHexCell;

}  // namespace tess_test
