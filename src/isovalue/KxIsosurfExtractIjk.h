// Isosurfaces of regular, rectilinear and curvilinear volume meshes through an unstructured view.
#pragma once

#include <memory>

#include "gridlux/KiIsosurfExtractIjk.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"
#include "isovalue/KxIsosurfGridCutter.h"
#include "structured/KxBlockFrontEnd.h"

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

// The grid extractor (serial or parallel, no tessellator) cuts the view; ijk sets and filters
// reach it through views that live for one call. Mesh is one of the three structured volume mesh
// interfaces, borrowed.
template <typename Mesh>
class KxIsosurfExtractStructured : public virtual KiIsosurfExtractIjk,
                                   public KxBlockFrontEnd<3, KxIsosurfExtractGrid> {
 public:
  KxIsosurfExtractStructured(const Mesh& mesh, bool parallel)
      : KxBlockFrontEnd(
            mesh, parallel,
            [&mesh](const KxBlock<3>::View& view, bool parallelEngine) {
              return std::make_unique<KxIsosurfExtractGrid>(view, mesh.getTopology(),
                                                            parallelEngine);
            },
            true) {}
  ~KxIsosurfExtractStructured() override = default;

  const KiSurfaceMeshUnstructured& extractIsosurf(double isovalue, const KiScalardSetIjk& scalarSet,
                                                  const KiCellFilterIjk* cellFilter) override {
    const KxBlock<3>::Counts n = refreshCounts();
    const auto set = KxBlock<3>::dataSetView(scalarSet, n);
    return withFilter(cellFilter, n, [&](const KiCellFilterI* filter) -> decltype(auto) {
      return inner().extractIsosurf(isovalue, set, filter);
    });
  }
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    return extractSet<double>(scalarSet);
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    return extractSet<KbVec3<double>>(vec3Set);
  }
  const KiSurfaceMeshUnstructured& getExtract() const override { return getInner().getExtract(); }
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
