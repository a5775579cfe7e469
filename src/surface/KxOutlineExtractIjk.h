// Outlines of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <cstddef>
#include <memory>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KeXtractedLineMeshI.h"
#include "gridlux/KiOutlineExtractIjk.h"
#include "structured/KxGeometryIjkAdaptor.h"

// Lines over copies of the lattice nodes i + j (ni + 1) + k (ni + 1)(nj + 1); each line cell
// records the cell i + j ni + k ni nj it was taken from. Without filter and dead cells the twelve
// block edges are polylines (along K, then I, then J); otherwise a walk over the accepted cells
// emits, as a line of two new nodes, each edge where two facets of the cell meet with neither
// neighbour across them accepted, unless the cell diagonal across the edge is accepted. When the
// topology or the geometry changed, an owned view is refreshed with the current counts before
// any coordinate is read; a block with an extent of 0 has an empty outline and reads nothing.
class KxOutlineExtractIjk : public virtual KiOutlineExtractIjk, public KxExtractor {
 public:
  ~KxOutlineExtractIjk() override;

  const KiLineMeshUnstructured& extractOutline(const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& dataSet) override;
  const KiLineMeshUnstructured& getExtract() const override { return m_result; }

  const KeLineMeshUnstructured& getResult() const { return m_result; }
  const KxChangeTracker& getChanges() const { return m_changes; }

 protected:
  // coordinates: the coordinate source (borrowed), or null for the owned view; watched: the
  // geometry whose stamp is followed.
  KxOutlineExtractIjk(const KiTopologyIjk& topology, const KiGeometry& watched,
                      const KiGeometryIjk* coordinates, std::unique_ptr<KxGeometryIjkAdaptor> view);

 private:
  void buildBlock();
  void buildFiltered(const KiCellFilterIjk& filter);
  // Nodes start + t e(axis) for t = 0..n; segment t from the cell cell + (t - 1) e(axis).
  void polyline(const std::size_t (&start)[3], int axis, const std::size_t (&cell)[3]);
  std::size_t addNode(const std::size_t (&p)[3]);
  template <typename R, typename T>
  const R& mapSet(const KiDataSetIjk<T>& dataSet, R* result);

  KeLineMeshUnstructured m_result;
  const KiTopologyIjk& m_topology;
  std::unique_ptr<KxGeometryIjkAdaptor> m_view;
  const KiGeometryIjk* m_coordinates;
  KxChangeTracker m_changes;
  std::size_t m_n[3] = {0, 0, 0};
};

class KxOutlineExtractVolumeRegular : public KxOutlineExtractIjk {
 public:
  explicit KxOutlineExtractVolumeRegular(const KiVolumeMeshRegular& mesh);
};

class KxOutlineExtractVolumeRectilinear : public KxOutlineExtractIjk {
 public:
  explicit KxOutlineExtractVolumeRectilinear(const KiVolumeMeshRectilinear& mesh);
};

class KxOutlineExtractVolumeCurvilinear : public KxOutlineExtractIjk {
 public:
  explicit KxOutlineExtractVolumeCurvilinear(const KiVolumeMeshCurvilinear& mesh);
};
