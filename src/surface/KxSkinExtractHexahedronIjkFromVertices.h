// Skin of vertex-hexahedron meshes, whose cells give their own corner coordinates.
#pragma once

#include <cstddef>

#include "gridlux/KiSkinExtractIjk.h"
#include "results/KxCoord3.h"
#include "structured/KxHexahedronIjkCellSet.h"
#include "surface/KxSkinExtractUnstructuredIjkBase.h"

// Every facet of an accepted cell that lies on the block boundary, faces a refused or dead cell,
// or does not coincide exactly (same corner positions in reverse orientation) with the facet of
// the accepted cell across it. Equal corner positions are one skin node; consecutive equal
// corners of a face are dropped and faces left with fewer than three nodes are not added. The
// cells are walked through a two-slab cache so each cell's corners are read once per
// extraction. Any change of topology, geometry or filter rebuilds everything. A NaN corner makes
// extractSkin throw std::invalid_argument naming the cell, the skin left empty, the callback pair
// closed and the record forgotten. Only PER_CELL ijk data sets are carried. With `parallel`, a
// large block is walked in slabs on the module's threads (the cell layer after each slab is then
// read twice) and gives the serial skin.
class KxSkinExtractHexahedronIjkFromVertices
    : public KxSkinExtractUnstructuredIjkBase<KxCoord3<double>>,
      public virtual KiSkinExtractIjk {
 public:
  explicit KxSkinExtractHexahedronIjkFromVertices(const KiVolumeMeshVertexHexahedronIjk& mesh,
                                                  bool parallel = false);
  ~KxSkinExtractHexahedronIjkFromVertices() override;

  const KiSurfaceMeshUnstructured& extractSkin(const KiCellFilterIjk* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& dataSet) override;
  // Always refused: the skin has no input node ids.
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;

  const KxHexahedronIjkCellSet& getCellSet() const { return m_cells; }

 protected:
  void updateSkin(const KiCellFilterIjk* filter) override;
  void buildSkin(const KiCellFilterIjk* filter) override;
  // The walk split into slabs of its outer loop on the module's threads, each with a two-slab
  // cache of its own, the faces then added in walk order.
  void buildSkinInSlabs(const KiCellFilterIjk* filter);
  const KiTopologyIjk& getInputTopology() const override { return m_cells.getTopology(); }

 private:
  KxHexahedronIjkCellSet m_cells;
};
