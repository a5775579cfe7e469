// Logical slices of unstructured-ijk and hexahedron-ijk meshes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KiLogicalSliceExtractUnstructuredIjk.h"
#include "results/KeSurfaceMeshUnstructured.h"
#include "structured/KxVolumeMeshHexahedronIjk.h"
#include "surface/KxFaceList.h"

// The slice of an unstructured-ijk mesh: the facet of each accepted cell of the layer whose nodes
// all have iso-parametric coordinate faceCoord along the axis.
//
// A rebuild first walks the layer into a face list, checking every node id of the cells it reads
// against the topology's range; only then does it call the callback and refill the surface, so a
// throwing walk leaves surface and record as they were. A geometry change alone recopies the
// node coordinates. With parallel, runs of layer rows of a large layer are walked on several
// threads and joined in walk order: same faces, and the error the serial walk meets first.
class KxLogicalSliceExtractUnstructuredIjk : public virtual KiLogicalSliceExtractUnstructuredIjk,
                                             public KxExtractor {
 public:
  KxLogicalSliceExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh, bool parallel);
  ~KxLogicalSliceExtractUnstructuredIjk() override;

  const KeXSurfaceMeshUnstructured& extractLogicalSlice(KiSliceAxis axis, std::size_t sliceIndex,
                                                        bool upperFace,
                                                        const KiCellFilterIjk* cellFilter) override;
  const KeXDataSetI<double>& extractScalarSet(const KiScalardSetIjk& dataSet) override;
  const KeXDataSetI<double>& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KeXDataSetI<KbVec3<double>>& extractVec3Set(const KiVec3dSetIjk& dataSet) override;
  const KeXDataSetI<KbVec3<double>>& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KeXSurfaceMeshUnstructured& getExtract() const override { return m_result; }

  const KeSurfaceMeshUnstructured<std::size_t>& getResult() const { return m_result; }

  // Whether the cell has a facet whose nodes all lie at faceCoord along the axis (0 to 2); on
  // success nodeIds holds its node ids in the cell's order. A node that is not among the cell's
  // own, or a NaN coordinate, never matches.
  static bool findLayerFacet(std::vector<std::size_t>& nodeIds, const KiVolumeCell& cell,
                             std::size_t axis, double faceCoord);

 protected:
  // For the hexahedron form: no mesh yet; attach sets mesh and record once the view exists.
  explicit KxLogicalSliceExtractUnstructuredIjk(bool parallel);
  void attach(const KiVolumeMeshUnstructuredIjk& mesh);

  // Walk the layer of axis I, J or K into the face list.
  virtual void buildSlice(KiSliceAxis axis, std::size_t sliceIndex, double faceCoord,
                          const KiCellFilterIjk* filter);

  // Visits the cells of the layer (P outer, Q inner) that the filter accepts; facetOf(cell,
  // faceCoord, ids) fills the facet of a fetched cell and tells whether it has one (called from
  // several threads at once with parallel). A cell index from nA on gives the far face of the
  // last layer.
  template <typename Topology, typename FacetOf>
  void walkLayer(const Topology& topology, KiSliceAxis axis, std::size_t sliceIndex,
                 double faceCoord, const KiCellFilterIjk* filter, FacetOf facetOf);

  const KiVolumeMeshUnstructuredIjk* m_mesh = nullptr;
  KeSurfaceMeshUnstructured<std::size_t> m_result;
  KxChangeTracker m_changes;

 private:
  void checkNodeIds(const KiVolumeCell& cell, std::size_t i, std::size_t j, std::size_t k) const;

  const bool m_parallel;
  // The faces of the last walk.
  KxFaceList m_faces;
};

// The slice of a hexahedron-ijk mesh through its owned unstructured-ijk view: the facet of the
// axis and side straight from each hexahedron; every accepted cell adds one quadrangle.
class KxLogicalSliceExtractHexahedronIjk : public KxLogicalSliceExtractUnstructuredIjk {
 public:
  KxLogicalSliceExtractHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh, bool parallel);
  ~KxLogicalSliceExtractHexahedronIjk() override;

 protected:
  void buildSlice(KiSliceAxis axis, std::size_t sliceIndex, double faceCoord,
                  const KiCellFilterIjk* filter) override;

 private:
  std::unique_ptr<KxVolumeMeshHexahedronIjk> m_view;
};
