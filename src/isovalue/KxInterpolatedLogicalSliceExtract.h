// Fractional-index slices of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KiInterpolatedLogicalSliceExtract.h"
#include "gridlux/KxIjkToI.h"
#include "isovalue/KeIsosurfaceMesh.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxGeometryIViewOf.h"
#include "structured/KxMeshKindLeaf.h"

// The layer of cells and the fraction across it that a slice request names.
struct KxFractionalSliceLayer {
  // SIZE_MAX when the request names no layer.
  std::size_t layer = SIZE_MAX;
  double fraction = 0.0;

  // x splits into layer floor(x) and fraction x - floor(x) when 0 <= x < n, n the topology's
  // cell count along axis; x == n gives layer n - 1 at fraction 1. Anything else names no layer:
  // x finite and above n keeps its fractional part, every other case (NaN, infinite or negative
  // x, n == 0, an axis other than 0, 1, 2) gets fraction 0. Decided before x is converted, so
  // no conversion is ever out of range.
  static KxFractionalSliceLayer split(int axis, double x, const KiTopologyIjk& topology);

  // The cells of a layer of axis I, J or K are visited by (p, q), p the outer loop's index, over
  // the two other axes in increasing order: np x nq cells out of ni x nj x nk.
  static void countsAcross(int axis, std::size_t ni, std::size_t nj, std::size_t nk,
                           std::size_t& np, std::size_t& nq) {
    np = axis == I ? nj : ni;
    nq = axis == K ? nj : nk;
  }
  // (i, j, k) of the point at index a along axis and (p, q) across it.
  static void toIjk(int axis, std::size_t a, std::size_t p, std::size_t q, std::size_t& i,
                    std::size_t& j, std::size_t& k) {
    i = axis == I ? a : p;
    j = axis == I ? p : (axis == J ? a : q);
    k = axis == K ? a : q;
  }
};

// The corners of the layer's cells are nodes of the result's interpolated geometry, numbered by
// first use, so a fraction-only move re-weights them and keeps the polygons. The mesh kinds
// differ only in the geometry view; the mesh and the application's objects are borrowed. With
// parallel, the filter, the coordinates and the data sets of large layers are read on several
// threads at once; the numbering is the serial one.
class KxInterpolatedLogicalSliceExtract : public virtual KiInterpolatedLogicalSliceExtract,
                                          public KxExtractor {
 public:
  // view presents geometry (the mesh's own) by node id with the topology's current counts.
  KxInterpolatedLogicalSliceExtract(const KiTopologyIjk& topology, const KiGeometry& geometry,
                                    std::unique_ptr<KxGeometryIFromIjk> view, bool parallel);
  // mesh (regular, rectilinear or curvilinear) is borrowed; the view is its kind's.
  template <typename Mesh>
  KxInterpolatedLogicalSliceExtract(const Mesh& mesh, bool parallel)
      : KxInterpolatedLogicalSliceExtract(mesh.getTopology(), mesh.getGeometry(),
                                          makeGeometryIView(mesh), parallel) {}
  ~KxInterpolatedLogicalSliceExtract() override;

  const KiSurfaceMeshUnstructured& extractInterpolatedLogicalSlice(
      KiSliceAxis axis, double sliceIndex, const KiCellFilterIjk* cellFilter = nullptr) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override { return m_result; }

 private:
  // Index maps and view from the topology's current cell counts.
  void refreshCounts();
  // Polygons, source cells and interpolated edges of layer of axis; coordinates are left to
  // reweight.
  void rebuild(int axis, std::size_t layer, const KiCellFilterIjk* cellFilter);
  // Every node at fraction of its edge; an empty result is left as it is.
  void reweight(double fraction);

  template <typename T, typename Set>
  const KiDataSetI<T>& extractDataSet(const KiDataSetIjk<T>& input, Set* result);

  const KiTopologyIjk* m_topology;
  std::unique_ptr<KxGeometryIFromIjk> m_view;
  const bool m_parallel;
  KeIsosurfaceMesh m_result;
  // Four interpolated node indices per polygon, each polygon followed by SIZE_MAX.
  std::vector<std::size_t> m_polygonList;
  // Cell id of every polygon's layer cell.
  std::vector<std::size_t> m_sourceCells;
  KxIjkToI m_nodeIndex;
  KxIjkToI m_cellIndex;
  // Mesh, filter, (axis, layer) and fraction of the last completed request.
  KxChangeTracker m_changes;
};

using KxInterpolatedLogicalSliceExtractRegular =
    KxMeshKindLeaf<KxInterpolatedLogicalSliceExtract, KiVolumeMeshRegular>;
using KxInterpolatedLogicalSliceExtractRectilinear =
    KxMeshKindLeaf<KxInterpolatedLogicalSliceExtract, KiVolumeMeshRectilinear>;
using KxInterpolatedLogicalSliceExtractCurvilinear =
    KxMeshKindLeaf<KxInterpolatedLogicalSliceExtract, KiVolumeMeshCurvilinear>;
