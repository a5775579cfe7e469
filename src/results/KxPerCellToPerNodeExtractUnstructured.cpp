// Per-cell-to-per-node conversion on an unstructured mesh.
#include "results/KxPerCellToPerNodeExtractUnstructured.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/KxNodeIdRange.h"
#include "gridlux/KiTopology.h"

namespace {

// Node means of the cell values: sums in cell order, then one division per used node. Every
// node id is checked before it is used, so a faulty topology throws before anything is written.
template <typename T>
std::vector<T> averageCellValues(const KiTopologyExplicitI& topology, const KiDataSetI<T>& input) {
  const KxNodeIdRange range(topology);
  const std::size_t endNodeId = topology.getEndNodeId();
  std::vector<T> sums(endNodeId, T{});
  std::vector<std::uint64_t> counts(endNodeId, 0);
  const bool hasDeadCells = topology.hasDeadCells();
  for (std::size_t i = 0; i < topology.getNumCells(); ++i) {
    if (hasDeadCells && topology.isDead(i)) continue;
    const T value = input.get(i);
    const KiCell* cell = topology.getCell(i);
    if (!cell) {
      throw std::logic_error("per-cell to per-node conversion: the topology gives no cell " +
                             std::to_string(i));
    }
    const std::size_t numNodes = cell->getNumNodes();
    for (std::size_t j = 0; j < numNodes; ++j) {
      const std::size_t id = cell->getNodeIndex(j);
      if (!range.contains(id)) range.throwOutside(i, id);
      sums[id] = value + sums[id];
      ++counts[id];
    }
  }
  for (std::size_t id = 0; id < endNodeId; ++id) {
    if (counts[id] > 0) sums[id] = sums[id] / static_cast<double>(counts[id]);
  }
  return sums;
}

// Replaces the result's values (statistics forgotten, new stamp).
template <typename Set, typename T>
void storeValues(Set& result, std::vector<T> values) {
  result.assign(values.size(), T{});
  for (std::size_t id = 0; id < values.size(); ++id) result.set(id, values[id]);
}

}  // namespace

KiPerCellToPerNodeExtractUnstructured* KiPerCellToPerNodeExtractUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool) {
  return new KxPerCellToPerNodeExtractUnstructured(mesh);
}

KiPerCellToPerNodeExtractUnstructured* KiPerCellToPerNodeExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool) {
  return new KxPerCellToPerNodeExtractUnstructured(mesh);
}

KxPerCellToPerNodeExtractUnstructured::KxPerCellToPerNodeExtractUnstructured(
    const KiMeshUnstructuredI& mesh)
    : KxPerCellToPerNodeExtract<KiMeshUnstructuredI>(mesh) {}

KxPerCellToPerNodeExtractUnstructured::~KxPerCellToPerNodeExtractUnstructured() = default;

const KiScalardSetI& KxPerCellToPerNodeExtractUnstructured::extractScalarSet(
    const KiScalardSetI& scalarSet) {
  return convert(
      m_scalarSets, scalarSet,
      [this](const KiScalardSetI& in) { return averageCellValues(m_mesh.getTopology(), in); },
      [](KeXtractedScalarSetI<double>& out, std::vector<double> v) {
        storeValues(out, std::move(v));
      });
}

const KiVec3dSetI& KxPerCellToPerNodeExtractUnstructured::extractVec3Set(
    const KiVec3dSetI& vec3Set) {
  return convert(
      m_vec3Sets, vec3Set,
      [this](const KiVec3dSetI& in) { return averageCellValues(m_mesh.getTopology(), in); },
      [](KeXtractedVec3SetI<KbVec3<double>>& out, std::vector<KbVec3<double>> v) {
        storeValues(out, std::move(v));
      });
}
