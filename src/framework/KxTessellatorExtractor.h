// Implementation base of the extractors that write their result through a tessellator.
#pragma once

#include <memory>

#include "framework/KxExtractor.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTessellator.h"

// Borrows a tessellator handed in, or creates and owns a basic one. A borrowed tessellator may be
// shared with other extractors, each of which re-targets it at its own mesh: derived extractors
// call setTessellatorInput at the start of every rebuild that tessellates, so the tessellator
// always reads the mesh being extracted.
class KxTessellatorExtractor : public virtual KxExtractor {
 public:
  // mesh is borrowed and must outlive the extractor (structured extractors pass their own view).
  // A null tessellator makes the extractor create its own basic one.
  KxTessellatorExtractor(const KiMeshUnstructuredI& mesh, KiTessellator* tessellator);
  ~KxTessellatorExtractor() override;

  // Never null.
  KiTessellator* getTessellator() const { return m_tessellator; }
  // True when the tessellator was handed in (borrowed), false when the extractor owns it.
  bool isUserTessellator() const { return m_userTessellator; }

 protected:
  // Hands the tessellator the mesh's topology and geometry (geometry fetched first).
  void setTessellatorInput() const;

 private:
  // The tessellator an extractor creates when it is given none.
  static std::unique_ptr<KiTessellator> createBasicTessellator();

  KiTessellator* m_tessellator;
  bool m_userTessellator;
  std::unique_ptr<KiTessellator> m_ownTessellator;
  const KiMeshUnstructuredI* m_mesh;
};
