// Isosurfaces of regular, rectilinear and curvilinear volume meshes through an unstructured view.
#pragma once

#include "framework/KxExtractor.h"
#include "gridlux/KiIsosurfExtractIjk.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"
#include "isovalue/KxIsosurfGridCutter.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxDataSetIFromIjk.h"
#include "structured/KxMeshIjkViewKeeper.h"

// The inner extractor of the structured front ends: the general engine over the one-id view, but
// a per-node set without a filter (so without dead cells) is cut by the grid cutter, which gives
// the same result from the grid's (i, j, k) without asking the view for each cell.
class KxIsosurfExtractGrid : public KxIsosurfExtractUnstructured {
 public:
  // view and grid are borrowed: the one-id view of grid's mesh and grid's topology.
  KxIsosurfExtractGrid(const KiVolumeMeshUnstructured& view, const KiTopologyIjk& grid,
                       bool parallel);
  ~KxIsosurfExtractGrid() override;

 protected:
  double findCrossingCells(double isovalue, const KiScalardSetI& scalarSet,
                           const KiCellFilterI* cellFilter) override;
  void buildIsosurface(double level, const KiScalardSetI& scalarSet) override;

 private:
  const KiVolumeTopologyExplicitI& m_viewTopology;
  const KiTopologyIjk& m_grid;
  KxIsosurfGridCutter m_cutter;
  // What the last search left for the cutter: the (i, j, k) values (null: the general engine
  // builds) and the cell counts.
  const KiScalardSetIjk* m_gridValues = nullptr;
  std::size_t m_ni = 0, m_nj = 0, m_nk = 0;
};

// The inner unstructured extractor (serial or parallel, no tessellator) cuts the view; ijk sets and
// filters reach it through views that live for one call. Mesh is one of the three structured
// volume mesh interfaces, borrowed.
template <typename Mesh>
class KxIsosurfExtractStructured : public virtual KiIsosurfExtractIjk, public KxExtractor {
 public:
  KxIsosurfExtractStructured(const Mesh& mesh, bool parallel)
      : m_keeper(mesh), m_inner(m_keeper.getView(), m_keeper.getTopologyIjk(), parallel) {}
  ~KxIsosurfExtractStructured() override = default;

  const KiSurfaceMeshUnstructured& extractIsosurf(double isovalue, const KiScalardSetIjk& scalarSet,
                                                  const KiCellFilterIjk* cellFilter) override {
    std::size_t ni, nj, nk;
    m_keeper.refresh(ni, nj, nk);
    const KxDataSetIFromIjk<double> set(scalarSet, ni, nj, nk);
    if (cellFilter == nullptr) return m_inner.extractIsosurf(isovalue, set, nullptr);
    const KxCellFilterIFromIjk filter(*cellFilter, ni, nj);
    return m_inner.extractIsosurf(isovalue, set, &filter);
  }
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    std::size_t ni, nj, nk;
    readCounts(ni, nj, nk);
    return m_inner.extractScalarSet(KxDataSetIFromIjk<double>(scalarSet, ni, nj, nk));
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    std::size_t ni, nj, nk;
    readCounts(ni, nj, nk);
    return m_inner.extractVec3Set(KxDataSetIFromIjk<KbVec3<double>>(vec3Set, ni, nj, nk));
  }
  const KiSurfaceMeshUnstructured& getExtract() const override { return m_inner.getExtract(); }

  void setExtractorCallback(KiExtractorCallback* callback) override {
    KxExtractor::setExtractorCallback(callback);
    m_inner.setExtractorCallback(callback);
  }

 private:
  void readCounts(std::size_t& ni, std::size_t& nj, std::size_t& nk) const {
    const KiTopologyIjk& topology = m_keeper.getTopologyIjk();
    ni = topology.getNumCellsI();
    nj = topology.getNumCellsJ();
    nk = topology.getNumCellsK();
  }

  KxMeshIjkViewKeeper m_keeper;
  KxIsosurfExtractGrid m_inner;
};

class KxIsosurfExtractRegular : public KxIsosurfExtractStructured<KiVolumeMeshRegular> {
 public:
  using KxIsosurfExtractStructured::KxIsosurfExtractStructured;
};

class KxIsosurfExtractRectilinear : public KxIsosurfExtractStructured<KiVolumeMeshRectilinear> {
 public:
  using KxIsosurfExtractStructured::KxIsosurfExtractStructured;
};

class KxIsosurfExtractCurvilinear : public KxIsosurfExtractStructured<KiVolumeMeshCurvilinear> {
 public:
  using KxIsosurfExtractStructured::KxIsosurfExtractStructured;
};
