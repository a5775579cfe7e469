// Shared part of the skin extractors of unstructured volume meshes: the face pass, the skin faces
// before tessellation and the change detection.
#pragma once

#include <memory>

#include "framework/KxExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTessellator.h"
#include "surface/KeSkinTopologyBeforeTessellationI.h"
#include "surface/KxSkinExtractTool.h"

// extract classifies the request with the current change tracker and then rebuilds (face pass
// when needed, then buildResult), only moves the result's nodes (updateResultGeometry), or does
// nothing. A derived extractor with several results points the tracker at the one of the result
// it is about to produce; the face pass and the skin faces are shared by all of them.
class KxSkinExtractUnstructuredBase : public virtual KxExtractor {
 public:
  // Without a tracker: the derived extractor sets one before every extract. mesh is borrowed.
  KxSkinExtractUnstructuredBase(const KiVolumeMeshUnstructured& mesh, bool parallel);
  // With a tracker of its own over (topology, geometry, tessellator); tessellator may be null.
  KxSkinExtractUnstructuredBase(const KiVolumeMeshUnstructured& mesh, bool parallel,
                                KiTessellator* tessellator);
  KxSkinExtractUnstructuredBase(const KxSkinExtractUnstructuredBase&) = delete;
  KxSkinExtractUnstructuredBase& operator=(const KxSkinExtractUnstructuredBase&) = delete;
  ~KxSkinExtractUnstructuredBase() override;

  const KeSkinTopologyBeforeTessellationI& getSkinTopology() const { return m_skinTopology; }
  bool isParallel() const { return m_parallel; }

 protected:
  // Builds the current result from the skin faces.
  virtual void buildResult(const KeSkinTopologyBeforeTessellationI& skinTopology) = 0;
  // Re-reads the node coordinates of the current result.
  virtual void updateResultGeometry() = 0;

  // The shared extraction with the caller's filter (null: every cell); dead cells are refused.
  void extract(const KiCellFilterI* cellFilter);

  void setCurrentTracker(KxChangeTracker* changes) { m_changes = changes; }
  // A tracker of this extractor's inputs: the mesh, and tessellator (may be null), whose change
  // rebuilds.
  static void watchInputs(KxChangeTracker& changes, const KiVolumeMeshUnstructured& mesh,
                          const KiTessellator* tessellator);
  const KiVolumeMeshUnstructured& getMesh() const { return *m_mesh; }

 private:
  const KiVolumeMeshUnstructured* m_mesh;
  bool m_parallel;
  KxChangeTracker* m_changes = nullptr;
  std::unique_ptr<KxChangeTracker> m_ownChanges;
  std::unique_ptr<KxSkinExtractTool> m_tool;
  KeSkinTopologyBeforeTessellationI m_skinTopology;
};
