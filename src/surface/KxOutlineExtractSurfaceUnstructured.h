// Outline of unstructured surface meshes.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "gridlux/KiOutlineExtractUnstructured.h"
#include "results/KeLineTopologyBeforeTessellationI.h"
#include "results/KxLineExtractor.h"

// The edges of the accepted faces go to an edge hash sized 4 floor(sqrt(cells)); an edge met
// again goes, so the edges of exactly one face stay, in table order, and are tessellated into
// the line result. Every node id of the accepted faces is checked before the callback or the
// result change. A new tessellator stamp alone re-tessellates the same edges. Data sets are
// interpolated on the tessellated lines between data-set callbacks.
class KxOutlineExtractSurfaceUnstructured : public KxLineExtractor,
                                            public virtual KiOutlineExtractUnstructured {
 public:
  // mesh and tessellator are borrowed; a null tessellator is replaced by an owned basic one.
  KxOutlineExtractSurfaceUnstructured(const KiSurfaceMeshUnstructured& mesh,
                                      KiTessellator* tessellator);
  ~KxOutlineExtractSurfaceUnstructured() override;

  const KiLineMeshUnstructured& extractOutline(const KiCellFilterI* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KiLineMeshUnstructured& getExtract() const override { return m_lineResult; }

  const KeSurfaceOutlineTopologyBeforeTessellationI& getLineTopology() const {
    return m_lineTopology;
  }
  const KxChangeTracker& getChanges() const { return m_changes; }

 private:
  // The accepted cells in increasing order, their node ids checked.
  std::vector<std::size_t> acceptedCells(const KiCellFilterI* filter) const;
  void buildLineTopology(const std::vector<std::size_t>& cells);
  void tessellate();

  const KiSurfaceMeshUnstructured& m_mesh;
  KeSurfaceOutlineTopologyBeforeTessellationI m_lineTopology;
  KxChangeTracker m_changes;
};
