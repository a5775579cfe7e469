// Outline of hexahedron-ijk volume meshes.
#pragma once

#include <cstddef>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KiOutlineExtractUnstructuredIjk.h"
#include "results/KeOutlineMesh.h"

// A rebuild walks the mesh's skin faces with KxHexahedronIjkFaceWalk (the walk of
// KxSkinExtractHexahedronIjk) and toggles the edges of every face, in walk order, into the
// result's edge hash with the face's cell: an edge met again from the same cell stays, one met
// from another cell is out of this build, whatever the order of the faces. The faces are
// complete, and their node ids checked, before the callback or the result change. Meshes with
// more than 2^31 - 1 cells or node ids are refused (std::length_error). With `parallel` the walk
// runs in slabs of I on the module's threads, joined in walk order; the edge pass is serial.
class KxOutlineExtractHexahedronIjk : public virtual KiOutlineExtractUnstructuredIjk,
                                      public KxExtractor {
 public:
  explicit KxOutlineExtractHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                         bool parallel = false);
  ~KxOutlineExtractHexahedronIjk() override;

  const KiLineMeshUnstructured& extractOutline(const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& dataSet) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KiLineMeshUnstructured& getExtract() const override { return m_result; }

  const KeOutlineMesh& getResult() const { return m_result; }
  const KxChangeTracker& getChanges() const { return m_changes; }

 private:
  void build(const KiCellFilterIjk* filter);
  // Fills the result set by the recorded ids unless its stamps match, between data-set callbacks.
  template <typename R, typename Set>
  const R& mapSet(const Set& dataSet, R* result);

  KeOutlineMesh m_result;
  const KiVolumeMeshHexahedronIjk& m_mesh;
  KxChangeTracker m_changes;
  const bool m_parallel;
};
