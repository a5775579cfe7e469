// The skin extractor of unstructured volume meshes returned by the public factory.
#pragma once

#include "framework/KxChangeTracker.h"
#include "gridlux/KiSkinExtractUnstructured.h"
#include "surface/KxFaceSkinExtractUnstructured.h"
#include "surface/KxLineSkinExtractUnstructured.h"

// Holds one stamp record per result (faces, lines) and the mode telling which result the shared
// extraction is producing. The face pass is shared: switching results re-tessellates the same
// faces.
class KxSkinExtractUnstructured : public virtual KiSkinExtractUnstructured,
                                  public KxFaceSkinExtractUnstructured,
                                  public KxLineSkinExtractUnstructured {
 public:
  enum class Mode { FACE, LINE };

  KxSkinExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                            KiTessellator* tessellator);
  ~KxSkinExtractUnstructured() override;

  const KiSurfaceMeshUnstructured& extractSkin(const KiCellFilterI* cellFilter) override;
  const KiLineMeshUnstructured& extractLineSkin(const KiCellFilterI* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;

  Mode getMode() const { return m_mode; }
  const KxChangeTracker& getFaceChanges() const { return m_faceChanges; }
  const KxChangeTracker& getLineChanges() const { return m_lineChanges; }

 protected:
  // Face mode: the face part; line mode: the line part.
  void buildResult(const KeSkinTopologyBeforeTessellationI& skinTopology) override;
  void updateResultGeometry() override;

 private:
  Mode m_mode = Mode::FACE;
  KxChangeTracker m_faceChanges;
  KxChangeTracker m_lineChanges;
};
