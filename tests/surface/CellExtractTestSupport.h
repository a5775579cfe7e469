// Shared by the cell extraction tests: a snapshot of a result, the brute-force expected result of
// chosen cells, a recording callback and a tessellator whose stamp a test can change.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "RecordingCallback.h"
#include "gridlux/Gridlux.h"

namespace celltest {

/// One result polygon: its node coordinates in order and the input cell it comes from.
struct Polygon {
  std::vector<KbVec3d> points;
  std::size_t sourceCell = 0;
};

/// A result as its polygons in order, with the number of result nodes.
struct Snapshot {
  std::vector<Polygon> polygons;
  std::size_t numNodes = 0;
};

inline Snapshot snapshot(const KiSurfaceMeshUnstructured& result) {
  const auto& mesh = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(result);
  Snapshot s;
  s.numNodes = mesh.getGeometrySize();
  const KiSurfaceTopologyExplicitI& topology = mesh.getTopology();
  for (std::size_t c = 0; c < topology.getNumCells(); ++c) {
    const KiSurfaceCell* cell = topology.getCell(c);
    Polygon p;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) {
      p.points.push_back(mesh.getGeometry().getCoord(cell->getNodeIndex(i)));
    }
    p.sourceCell = mesh.getCellSourceCells().at(c);
    s.polygons.push_back(p);
  }
  return s;
}

/// Same polygons in the same order from the same cells, coordinates within tolerance (0: equal,
/// NaN equal to NaN).
inline bool same(const Snapshot& a, const Snapshot& b, double tolerance = 0.0) {
  if (a.polygons.size() != b.polygons.size()) return false;
  for (std::size_t k = 0; k < a.polygons.size(); ++k) {
    const Polygon& p = a.polygons[k];
    const Polygon& q = b.polygons[k];
    if (p.sourceCell != q.sourceCell || p.points.size() != q.points.size()) return false;
    for (std::size_t i = 0; i < p.points.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        const double u = p.points[i][c], v = q.points[i][c];
        if (std::isnan(u) && std::isnan(v)) continue;
        if (!(std::fabs(u - v) <= tolerance)) return false;
      }
    }
  }
  return true;
}

/// The expected result of chosen volume cells (in increasing id order): every facet of every
/// cell, each node at f p + (1 - f) c with c the mean of the cell's nodes.
inline Snapshot expectedVolumeCells(const KiVolumeMeshUnstructured& mesh,
                                    const std::vector<std::size_t>& cells, double f) {
  Snapshot s;
  const KiGeometryI& g = mesh.getGeometry();
  for (std::size_t id : cells) {
    const KiVolumeCell* cell = mesh.getTopology().getCell(id);
    const KbVec3d centre = cell->getCenter(g);
    for (std::size_t facet = 0; facet < cell->getNumFacets(); ++facet) {
      std::vector<std::size_t> ids;
      cell->appendNodesIndexOfFacet(facet, ids);
      Polygon p;
      p.sourceCell = id;
      for (std::size_t n : ids) {
        p.points.push_back(f == 1.0 ? g.getCoord(n) : g.getCoord(n) * f + centre * (1 - f));
      }
      s.numNodes += ids.size();
      s.polygons.push_back(p);
    }
  }
  return s;
}

using Recorder = app::RecordingCallback;

/// A basic tessellator whose stamp a test can change, counting its surface runs.
class StampedTessellator : public KiTessellator {
 public:
  std::unique_ptr<KiTessellator> basic{KiTessellator::getNewTessellatorBasic()};
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  int surfaceRuns = 0;

  std::size_t getTimeStamp() const override { return stamp; }
  void setInput(const KiTopologyExplicitI& t, const KiGeometryI& g) override {
    basic->setInput(t, g);
  }
  void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI& t, KeWGeometryI& g) override {
    ++surfaceRuns;
    basic->beginSurfaceTessellation(t, g);
  }
  void endSurfaceTessellation() override { basic->endSurfaceTessellation(); }
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* c, const KiCell* p) override {
    return basic->tessellateSurfaceCell(c, p);
  }
  void beginLineTessellation(KeWLineTopologyExplicitI& t, KeWGeometryI& g) override {
    basic->beginLineTessellation(t, g);
  }
  void endLineTessellation() override { basic->endLineTessellation(); }
  std::size_t tessellateLineCell(const KiLineCell* c, const KiCell* p) override {
    return basic->tessellateLineCell(c, p);
  }
};

}  // namespace celltest
