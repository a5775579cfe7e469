// Grid-plane slice of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// The grid-plane slice of KiGridPlaneSliceExtractUnstructured for meshes addressed by (i, j, k).
class GRIDLUX_API KiGridPlaneSliceExtractIjk : public virtual KiBaseExtractor {
 public:
  KiGridPlaneSliceExtractIjk() = default;
  KiGridPlaneSliceExtractIjk(const KiGridPlaneSliceExtractIjk&) {}
  KiGridPlaneSliceExtractIjk& operator=(const KiGridPlaneSliceExtractIjk&) { return *this; }
  ~KiGridPlaneSliceExtractIjk() override = default;

  /// New extractors, owned by the caller; parallel selects parallel sampling.
  static KiGridPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshRegular& mesh,
                                                    bool parallel = false);
  static KiGridPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                    bool parallel = false);
  static KiGridPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                    bool parallel = false);

  /// See KiGridPlaneSliceExtractUnstructured::extractGridPlaneSlice.
  virtual const KeXSurfaceMeshCurvilinear& extractGridPlaneSlice(
      const KbVec3<double>& normal, double distance, double step,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// The set resampled at the grid nodes, attached as PER_NODE under its name. Either binding on
  /// regular, rectilinear and curvilinear meshes; unstructured-ijk and hexahedron-ijk meshes
  /// need PER_CELL, else "Extraction of dataset of type KiScalardSetIjk must have a binding
  /// PER_CELL" is printed and KxExtractError thrown.
  virtual const KeXDataSetIj<double>& extractScalarSet(const KiScalardSetIjk& dataSet) = 0;
  /// The vector twin ("... KiVec3dSetIjk must have a binding PER_CELL").
  virtual const KeXDataSetIj<KbVec3<double>>& extractVec3Set(const KiVec3dSetIjk& dataSet) = 0;
  /// The last grid (0 x 0 cells before the first), without recomputation.
  virtual const KeXSurfaceMeshCurvilinear& getExtract() const = 0;
};
