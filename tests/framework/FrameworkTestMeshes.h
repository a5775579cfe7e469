// Small stamped meshes, filters and tessellators for the framework tests, which count what they
// are asked; the recording callback is the kit's.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RecordingCallback.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiExtractorCallback.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTessellator.h"
#include "gridlux/KxTimeStamp.h"

namespace fwtest {

class Polygon : public KiSurfaceCell {
 public:
  explicit Polygon(std::vector<std::size_t> n) : nodes(std::move(n)) {}
  std::vector<std::size_t> nodes;
  std::size_t getNumEdges() const override { return nodes.size(); }
  std::size_t getNumNodes() const override { return nodes.size(); }
  std::size_t getNodeIndex(std::size_t i) const override { return nodes.at(i); }
};

class Geometry : public KiGeometryI {
 public:
  std::vector<KbVec3<double>> coords;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  KbVec3<double> getCoord(std::size_t id) const override { return coords.at(id); }
  std::size_t getTimeStamp() const override { return stamp; }
};

// A surface topology that records which cells were asked for.
class Topology : public KiSurfaceTopologyExplicitI {
 public:
  std::vector<Polygon> cells;
  std::set<std::size_t> dead;
  std::size_t beginNode = 0;
  std::size_t endNode = 0;
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  mutable std::vector<std::size_t> cellsAsked;
  mutable std::vector<std::size_t> deadAsked;

  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  std::size_t getTimeStamp() const override { return stamp; }
  std::size_t getNumCells() const override { return cells.size(); }
  bool hasDeadCells() const override { return !dead.empty(); }
  bool isDead(std::size_t id) const override {
    deadAsked.push_back(id);
    return dead.count(id) != 0;
  }
  const KiSurfaceCell* getCell(std::size_t id) const override {
    cellsAsked.push_back(id);
    return &cells.at(id);
  }
  std::size_t getEndNodeId() const override { return endNode; }
  std::size_t getBeginNodeId() const override { return beginNode; }
};

// A strip of n triangles over nodes 0 .. n + 1 on the x axis.
class Mesh : public KiSurfaceMeshUnstructured {
 public:
  explicit Mesh(std::size_t numCells = 5) {
    for (std::size_t i = 0; i < numCells; ++i)
      topology.cells.emplace_back(std::vector<std::size_t>{i, i + 1, i + 2});
    topology.endNode = numCells == 0 ? 0 : numCells + 2;
    for (std::size_t i = 0; i < topology.endNode; ++i) {
      geometry.coords.emplace_back(double(i), double(i % 2), 0.0);
    }
  }
  Topology topology;
  Geometry geometry;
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
