// Line part of the skin extractor: the distinct edges of the skin faces as a line result.
#pragma once

#include <memory>

#include "framework/KxChangeTracker.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"
#include "results/KeLineTopologyBeforeTessellationI.h"
#include "results/KxLineExtractor.h"
#include "surface/KxSkinExtractUnstructuredBase.h"

class KxLineSkinExtractUnstructured : public KxLineExtractor,
                                      public virtual KxSkinExtractUnstructuredBase {
 public:
  // mesh and tessellator are borrowed; a null tessellator is replaced by an owned basic one.
  // withTopology false leaves the edge topology to a derived extractor (setLineTopology).
  KxLineSkinExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                KiTessellator* tessellator, bool withTopology = true);
  ~KxLineSkinExtractUnstructured() override;

  // The shared extraction, then the line result.
  const KeXtractedTessellatedLineMeshI& extractLineSkin(const KiCellFilterI* cellFilter);

  const KeLineTopologyBeforeTessellationIFromVolume* getLineTopology() const {
    return m_lineTopology.get();
  }

 protected:
  // Builds the edges after a new face pass, then tessellates them into the line result.
  void buildResult(const KeSkinTopologyBeforeTessellationI& skinTopology) override;
  // Moves the line result's nodes to the input geometry.
  void updateResultGeometry() override;

  void setLineTopology(std::unique_ptr<KeLineTopologyBeforeTessellationIFromVolume> topology) {
    m_lineTopology = std::move(topology);
    m_edgeChanges.invalidate();
  }

 private:
  std::unique_ptr<KeLineTopologyBeforeTessellationIFromVolume> m_lineTopology;
  // The skin faces the edges were built from.
  KxChangeTracker m_edgeChanges;
};
