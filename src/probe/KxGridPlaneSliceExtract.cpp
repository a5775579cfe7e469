// Grid-plane slice extractors and their factories.
#include "probe/KxGridPlaneSliceExtractLeaves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "probe/KxFinitePoint.h"

namespace {

// Locates the nodes of grid rows as KxCellOctreeUnstructuredI::findCell does, run by run of
// consecutive nodes whose look-ups read one leaf: one descent per quantised tile, and one pass
// over the leaf's candidates per run that keeps those whose compact box meets the run's points.
// Every other candidate's box test fails at every node of the run, so testing the kept ones in
// the leaf's order finds the same first cell, with the same inside test and weights.
class LeafRunLocator {
 public:
  using Octree = KxCellOctreeUnstructuredI;

  // weights: the vector the probe's look-ups would receive (its size grows alike).
  LeafRunLocator(const Octree& octree, const KiCellFilterI* filter,
                 const std::vector<double>& weights)
      : m_octree(octree), m_filter(filter), m_weights(weights) {}

  // Nodes points[0, n): bit i of found (64 nodes a word, all 0 before) set and the cell appended
  // to cells for every located node i, its weights appended to rowWeights and their end to ends.
  void locate(const KbVec3<double>* points, std::size_t n, std::uint64_t* found,
              std::vector<std::uint32_t>& cells, std::vector<double>& rowWeights,
              std::vector<std::size_t>& ends) {
    findLeaves(points, n);
    for (std::size_t i = 0; i < n;) {
      const Octree::Range leaf = m_leaves[i];
      if (leaf.first == leaf.second) {
        ++i;
        continue;
      }
      KxBox3d run = KxBox3d::empty();
      std::size_t end = i;
      for (; end < n && m_leaves[end] == leaf; ++end) {
        const KbVec3<double>& p = points[end];
        for (int a = 0; a < 3; ++a) {
          run.v[a] = std::min(run.v[a], p[a]);
          run.v[a + 3] = std::max(run.v[a + 3], p[a]);
        }
      }
      m_kept.clear();
      for (const std::uint32_t* it = leaf.first; it != leaf.second; ++it) {
        if (m_octree.mayHoldPointOf(*it, run)) m_kept.push_back(*it);
      }
      for (; i < end; ++i) {
        const std::uint32_t cell = findCell(points[i], rowWeights);
        if (cell == s_none) continue;
        found[i / 64] |= std::uint64_t(1) << (i % 64);
        cells.push_back(cell);
        ends.push_back(rowWeights.size());
      }
    }
  }

 private:
  // m_leaves[i]: the candidates of node i, none for a node outside the octree's box or not
  // finite. Nodes of one quantised tile have the same leaf: one descent per tile.
  void findLeaves(const KbVec3<double>* points, std::size_t n) {
    m_leaves.resize(n);
    const KxBox3d& box = m_octree.getBox();
    const KxCellOctreeQuantiser& quantiser = m_octree.getPointQuantiser();
    const Octree::Range none(nullptr, nullptr);
    Octree::Range leaf = none;
    // No tile yet: quantised coordinates are never negative.
    std::int16_t tile[3] = {-1, -1, -1};
    for (std::size_t i = 0; i < n; ++i) {
      const KbVec3<double>& p = points[i];
      if (!kxIsFinitePoint(p) || !box.contains(p)) {
        m_leaves[i] = none;
        continue;
      }
      std::int16_t q[3];
      quantiser.quantise(p, q);
      if (q[0] != tile[0] || q[1] != tile[1] || q[2] != tile[2]) {
        leaf = m_octree.getCandidateCells(p);
        tile[0] = q[0];
        tile[1] = q[1];
        tile[2] = q[2];
      }
      m_leaves[i] = leaf;
    }
  }

  // The first kept candidate that holds p, tested as the octree's look-up tests it, s_none for
  // none; its weights appended to rowWeights.
  std::uint32_t findCell(const KbVec3<double>& p, std::vector<double>& rowWeights) {
    std::size_t numNodes = 0;
    for (const std::uint32_t id : m_kept) {
      if (m_octree.holdsPoint(id, p, m_weights, m_filter, numNodes)) {
        rowWeights.insert(rowWeights.end(), m_weights.begin(),
                          m_weights.begin() + static_cast<std::ptrdiff_t>(numNodes));
        return id;
      }
    }
    return s_none;
  }

  // No cell: the octree's lists hold indices below 2^32 - 1.
  static constexpr std::uint32_t s_none = UINT32_MAX;

  const Octree& m_octree;
  const KiCellFilterI* m_filter;
  std::vector<double> m_weights;
  std::vector<Octree::Range> m_leaves;
  std::vector<std::uint32_t> m_kept;
};

}  // namespace

void KxGridPlaneSliceExtractUnstructured::sampleRows(KxPointProbeVolumeUnstructured& probe,
                                                     const Grid& grid, std::size_t first,
                                                     std::size_t last) {
  LeafRunLocator locator(probe.refreshOctree(), grid.cellFilter, probe.getWeightsRef());
  const std::size_t n = grid.nodesPerRow;
  RowScratch scratch;
  for (std::size_t j = first; j < last; ++j) {
    scratch.start(n);
    locator.locate(grid.points + j * n, n, scratch.found.data(), scratch.cells, scratch.weights,
                   scratch.ends);
    m_rowWeights[j].keep(scratch, 0);
  }
}

KxGridPlaneSliceExtractUnstructured::KxGridPlaneSliceExtractUnstructured(
    const KiVolumeMeshUnstructured& mesh, bool parallel)
    : KxGridPlaneSliceExtract(mesh.getTopology(), mesh.getGeometry(), parallel), m_mesh(&mesh) {
  setProbe(createProbe());
}

KxPointProbeVolumeUnstructured* KxGridPlaneSliceExtractUnstructured::createProbe() const {
  return new KxPointProbeVolumeUnstructured(*m_mesh, m_parallel);
}

const KeXSurfaceMeshCurvilinear& KxGridPlaneSliceExtractUnstructured::extractGridPlaneSlice(
    const KbVec3<double>& normal, double distance, double step, const KiCellFilterI* cellFilter) {
  return extractSlice(normal, distance, step, cellFilter);
}

const KeXDataSetIj<double>& KxGridPlaneSliceExtractUnstructured::extractScalarSet(
    const KiScalardSetI& dataSet) {
  return extractSet(*m_result.addScalarSet(dataSet.getName(), KiDataSet::PER_NODE), dataSet);
}

const KeXDataSetIj<KbVec3<double>>& KxGridPlaneSliceExtractUnstructured::extractVec3Set(
    const KiVec3dSetI& dataSet) {
  return extractSet(*m_result.addVec3Set(dataSet.getName(), KiDataSet::PER_NODE), dataSet);
}

KiGridPlaneSliceExtractUnstructured* KiGridPlaneSliceExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractUnstructured(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractRegular(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractRectilinear(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractCurvilinear(mesh, parallel);
}

KiGridPlaneSliceExtractUnstructuredIjk* KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractUnstructuredIjk(mesh, parallel);
}

KiGridPlaneSliceExtractUnstructuredIjk* KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractHexahedronIjk(mesh, parallel);
}
