// Public clip line extractor of structured surface meshes (regular, rectilinear, curvilinear).
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// The clip line of KiClipLineExtractUnstructured on a surface mesh addressed by (i, j): cell
/// (i, j) is the quadrangle i + ni j, node (i, j) the node i + (ni + 1) j. Everything runs on the
/// calling thread.
class GRIDLUX_API KiClipLineExtractIj : public virtual KiBaseExtractor {
 public:
  KiClipLineExtractIj() = default;
  KiClipLineExtractIj(const KiClipLineExtractIj&) {}
  KiClipLineExtractIj& operator=(const KiClipLineExtractIj&) { return *this; }
  ~KiClipLineExtractIj() override = default;

  /// A new extractor, owned by the caller; the mesh is borrowed and must outlive it. The flag and
  /// the tessellator are ignored.
  static KiClipLineExtractIj* getNewInstance(const KiSurfaceMeshRegular& mesh,
                                             bool parallel = false,
                                             KiTessellator* tessellator = nullptr);
  /// The curvilinear twin.
  static KiClipLineExtractIj* getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                             bool parallel = false,
                                             KiTessellator* tessellator = nullptr);
  /// The rectilinear twin.
  static KiClipLineExtractIj* getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                             bool parallel = false,
                                             KiTessellator* tessellator = nullptr);

  /// See KiClipLineExtractUnstructured::extractClipLine.
  virtual const KiLineMeshUnstructured& extractClipLine(
      const KbVec3<double>& normal, double distance,
      const KiCellFilterIj* cellFilter = nullptr) = 0;
  /// See KiClipLineExtractUnstructured::extractScalarSet.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIj& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIj& dataSet) = 0;
  /// The last line without recomputation.
  virtual const KiLineMeshUnstructured& getExtract() const = 0;
};
