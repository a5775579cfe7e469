// Public streamline extractor of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiStreamlineExtractBase.h"

/// One polyline per seed through a vector set of an unstructured-ijk or hexahedron-ijk mesh;
/// lines, sets, reuse, callbacks and threading are those of KiStreamlineExtractUnstructured.
/// Sets addressed by node id must be bound PER_NODE and are interpolated with the node weights
/// of the cell that holds the point; sets addressed by (i, j, k) must be bound PER_CELL and give
/// that cell's value.
///
/// A set with another binding makes the call write "Extraction of streamlines with vectorset of
/// type <type> must have a binding <binding>" (line extraction) or "Extraction of dataset of
/// type <type> must have a binding <binding>" (set requests) and a line end to standard output
/// and throw KxExtractError; lines, sets and recorded stamps stay as they were.
class GRIDLUX_API KiStreamlineExtractUnstructuredIjk : public virtual KiStreamlineExtractBase,
                                                       public virtual KiBaseExtractor {
 public:
  using Lines = std::vector<const KiLineMeshCurvilinear*>;
  using ScalarSets = std::vector<const KeXtractedScalarSetI<double>*>;
  using Vec3Sets = std::vector<const KeXtractedVec3SetI<KbVec3<double>>*>;

  KiStreamlineExtractUnstructuredIjk() = default;
  KiStreamlineExtractUnstructuredIjk(const KiStreamlineExtractUnstructuredIjk&)
      : KiBaseExtractor(), KiStreamlineExtractBase() {}
  KiStreamlineExtractUnstructuredIjk& operator=(const KiStreamlineExtractUnstructuredIjk&) {
    return *this;
  }
  ~KiStreamlineExtractUnstructuredIjk() override = default;

  /// A new extractor on the mesh, owned by the caller; the mesh must outlive it. The bool is
  /// accepted and ignored.
  static KiStreamlineExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshUnstructuredIjk& mesh,
                                                            bool parallel = false);
  static KiStreamlineExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                            bool parallel = false);

  /// One line per seed through a PER_CELL set; cellFilter may be null.
  virtual const Lines& extractStreamline(const KiVec3dSetIjk& vectors,
                                         const std::vector<KbVec3<double>>& seeds,
                                         const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// One line per seed through a PER_NODE set; cellFilter may be null.
  virtual const Lines& extractStreamline(const KiVec3dSetI& vectors,
                                         const std::vector<KbVec3<double>>& seeds,
                                         const KiCellFilterIjk* cellFilter = nullptr) = 0;
  virtual const ScalarSets& extractScalarSet(const KiScalardSetIjk& set) = 0;
  virtual const ScalarSets& extractScalarSet(const KiScalardSetI& set) = 0;
  virtual const Vec3Sets& extractVec3Set(const KiVec3dSetIjk& set) = 0;
  virtual const Vec3Sets& extractVec3Set(const KiVec3dSetI& set) = 0;
  virtual const Lines& getExtract() const = 0;
};
