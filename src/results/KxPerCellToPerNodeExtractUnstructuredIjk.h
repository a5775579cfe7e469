// Per-cell-to-per-node conversion of hexahedron-ijk meshes through an unstructured view.
#pragma once

#include <cstddef>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPerCellToPerNodeExtractUnstructuredIjk.h"
#include "gridlux/KiTopology.h"
#include "results/KxPerCellToPerNodeExtractUnstructured.h"
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"

// The embedded unstructured extractor does the work and reports to the callback; this object's
// own callback is never called. The view is updated whenever the topology stamp differs from
// the one last seen, so its cell count and cells follow the application's topology.
class KxPerCellToPerNodeExtractUnstructuredIjk : public KiPerCellToPerNodeExtractUnstructuredIjk,
                                                 public KxExtractor {
 public:
  // mesh is borrowed and must outlive the extractor.
  explicit KxPerCellToPerNodeExtractUnstructuredIjk(const KiVolumeMeshHexahedronIjk& mesh);
  ~KxPerCellToPerNodeExtractUnstructuredIjk() override;

  void setExtractorCallback(KiExtractorCallback* callback) override;

  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override;

 private:
  // Brings the view up to date with the topology's stamp.
  void refreshView();

  const KiHexahedronTopologyExplicitIjk& m_topology;
  KxVolumeMeshUnstructuredFromUnstIjk m_view;
  KxPerCellToPerNodeExtractUnstructured m_inner;
  KxChangeTracker m_viewChanges;
};
