// Shared by the fractional-index slice tests: one lattice of ni x nj x nk unit cells as a
// regular, rectilinear, curvilinear, hexahedron-ijk and unstructured-ijk mesh, with dead cells,
// ijk sets, a filter from a predicate and a recording callback.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BlockMesh.h"
#include "FunctionSets.h"
#include "IsosurfTestSupport.h"
#include "gridlux/Gridlux.h"

namespace slicetest {

using V = KbVec3d;
using Flags = isotest::CallbackRecorder::Flags;
const Flags kRebuild{true, true, false};
const Flags kMoved{true, false, false};
const Flags kDataSet{false, false, true};

template <typename T>
std::unique_ptr<T> owned(T* p) {
  return std::unique_ptr<T>(p);
}

using Recorder = isotest::CallbackRecorder;

using Topology = stubs::TopologyIjk;
using Place = app::Position;
using app::unitPlace;
template <typename T>
using SetIjk = app::SetIjk<T>;

/// ni x nj x nk unit cells as every block kind.
struct Lattice : app::BlockMesh {
  Lattice(std::size_t ni, std::size_t nj, std::size_t nk)
      : app::BlockMesh(app::BlockMeshOptions(ni, nj, nk)) {}
};
using Filter = app::CellFilterIjk;

/// The result's node coordinates in node order.
inline std::vector<V> nodesOf(const KiSurfaceMeshUnstructured& mesh) {
  std::vector<V> out;
  const auto& g = dynamic_cast<const KeXtractedGeometryI&>(mesh.getGeometry());
  for (std::size_t i = 0; i < g.getSize(); ++i) out.push_back(g.getCoord(i));
  return out;
}

/// Number of values of a result set.
template <typename S>
std::size_t sizeOf(const KiDataSetI<S>& set) {
  return dynamic_cast<const KeXDataSetI<S>&>(set).getSize();
}

/// Node ids of every polygon.
inline std::vector<std::vector<std::size_t>> polygonsOf(const KiSurfaceMeshUnstructured& mesh) {
  std::vector<std::vector<std::size_t>> out;
  const KiSurfaceTopologyExplicitI& t = mesh.getTopology();
  for (std::size_t c = 0; c < t.getNumCells(); ++c) {
    const KiCell* cell = t.getCell(c);
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) ids.push_back(cell->getNodeIndex(i));
    out.push_back(ids);
  }
  return out;
}

}  // namespace slicetest
