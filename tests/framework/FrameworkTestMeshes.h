// The framework tests' strip of triangles (the kit's, recording what it is asked), a filter
// recording its questions and a counting tessellator; the recording callback is the kit's.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "InterfaceStubs.h"
#include "RecordingCallback.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiExtractorCallback.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTessellator.h"
#include "gridlux/KxTimeStamp.h"

namespace fwtest {

using Polygon = stubs::SurfaceCell;
using Geometry = stubs::GeometryI;

// The kit's surface topology, recording which cells and dead flags were asked for: the iterator
// and dead-cell filter tests check what is read.
class Topology : public stubs::SurfaceTopology {
 public:
  using stubs::SurfaceTopology::ExplicitTopology;
  mutable std::vector<std::size_t> cellsAsked;
  mutable std::vector<std::size_t> deadAsked;

  bool isDead(std::size_t id) const override {
    deadAsked.push_back(id);
    return stubs::SurfaceTopology::isDead(id);
  }
  const Polygon* getCell(std::size_t id) const override {
    cellsAsked.push_back(id);
    return stubs::SurfaceTopology::getCell(id);
  }
};

// The kit's strip of n triangles, recording the order of its getGeometry and getTopology calls
// (a stream dump asks for neither).
class Mesh : public stubs::TriangleStrip<Topology> {
 public:
  explicit Mesh(std::size_t numCells = 5) : stubs::TriangleStrip<Topology>(numCells) {}
  mutable std::vector<std::string> calls;
  const KiGeometryI& getGeometry() const override {
    calls.push_back("getGeometry");
    return geometry;
  }
  const KiSurfaceTopologyExplicitI& getTopology() const override {
    calls.push_back("getTopology");
    return topology;
  }

 protected:
  std::ostream& toStream(std::ostream& os) const override { return os; }
};

// Accepts a fixed set of cell ids and records what it was asked.
class Filter : public KiCellFilterI {
 public:
  explicit Filter(std::set<std::size_t> ids) : accepted(std::move(ids)) {}
  std::set<std::size_t> accepted;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable std::vector<std::size_t> asked;
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  bool acceptCell(std::size_t id) const override {
    asked.push_back(id);
    return accepted.count(id) != 0;
  }
  std::size_t getTimeStamp() const override { return stamp; }
};

// Counts what it is asked and tells when it dies; writes nothing.
class CountingTessellator : public KiTessellator {
 public:
  explicit CountingTessellator(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
  ~CountingTessellator() override {
    if (m_destroyed != nullptr) *m_destroyed = true;
  }
  std::size_t stamp = 0;
  std::size_t setInputCalls = 0;
  const KiTopologyExplicitI* inputTopology = nullptr;
  const KiGeometryI* inputGeometry = nullptr;
  // (input topology at the time, cell's first node) per tessellated cell.
  std::vector<std::pair<const KiTopologyExplicitI*, std::size_t>> cells;

  std::size_t getTimeStamp() const override { return stamp; }
  void setInput(const KiTopologyExplicitI& t, const KiGeometryI& g) override {
    ++setInputCalls;
    inputTopology = &t;
    inputGeometry = &g;
  }
  void beginSurfaceTessellation(KeWSurfaceTopologyExplicitI&, KeWGeometryI&) override {}
  void endSurfaceTessellation() override {}
  std::size_t tessellateSurfaceCell(const KiSurfaceCell* cell, const KiCell*) override {
    cells.emplace_back(inputTopology, cell->getNodeIndex(0));
    return 1;
  }
  void beginLineTessellation(KeWLineTopologyExplicitI&, KeWGeometryI&) override {}
  void endLineTessellation() override {}
  std::size_t tessellateLineCell(const KiLineCell*, const KiCell*) override { return 1; }

 private:
  bool* m_destroyed;
};

}  // namespace fwtest
