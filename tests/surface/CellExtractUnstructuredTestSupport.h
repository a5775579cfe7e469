// Shared by the tests of the unstructured cell extractor: making one over a volume or a surface
// mesh, its engine and a surface mesh of quadrangles, with the cell tests' snapshots and recorder.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "CellExtractTestSupport.h"
#include "InterfaceStubs.h"
#include "RecordingCallback.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"
#include "gridlux/KiCellExtractUnstructured.h"
#include "surface/KxCellExtractUnstructured.h"

namespace celltest::unstructured {

using app::callPair;
using celltest::Recorder;
using celltest::same;
using celltest::snapshot;

using Extractor = std::unique_ptr<KiCellExtractUnstructured>;
using Ids = std::vector<std::size_t>;

inline Extractor make(const KiVolumeMeshUnstructured& mesh, KiTessellator* t = nullptr) {
  return Extractor(KiCellExtractUnstructured::getNewInstance(mesh, false, t));
}

inline Extractor make(const KiSurfaceMeshUnstructured& mesh, KiTessellator* t = nullptr) {
  return Extractor(KiCellExtractUnstructured::getNewInstance(mesh, false, t));
}

inline const KxCellExtractUnstructured& engine(const KiCellExtractUnstructured& e) {
  return dynamic_cast<const KxCellExtractUnstructured&>(e);
}

inline std::size_t numCells(const KiSurfaceMeshUnstructured& m) {
  return m.getTopology().getNumCells();
}

// A unit-square surface mesh of n x n quadrangles, cell (i, j) = i + n j.
class QuadMesh : public KiSurfaceMeshUnstructured {
 public:
  explicit QuadMesh(std::size_t n) : geometry(), topology({}, 0, (n + 1) * (n + 1)) {
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i)
        geometry.coords.emplace_back(static_cast<double>(i), static_cast<double>(j), 0.0);
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i + (n + 1) * j;
        topology.cells.emplace_back(Ids{a, a + 1, a + n + 2, a + n + 1});
      }
  }
  app::Geometry geometry;
  stubs::SurfaceTopology topology;
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiSurfaceTopologyExplicitI& getTopology() const override { return topology; }
};

}  // namespace celltest::unstructured
