// The skin faces before tessellation: one cell per face left by the face pass.
#pragma once

#include <cstddef>

#include "gridlux/KiMesh.h"
#include "results/KeSurfaceTopologyBeforeTessellationI.h"
#include "results/KeXSurfaceCellBeforeTessellation.h"
#include "surface/KxSkinFaceOrder.h"
#include "surface/KxSkinFaces.h"

// Cells are stored by value and borrow their parent cells from the input topology, which must
// outlive them. The end node id stays 0: the skin reports no node range of its own, the
// tessellator reads node ids through the cells.
class KeSkinTopologyBeforeTessellationI : public KeSurfaceTopologyBeforeTessellationI {
 public:
  // mesh is borrowed.
  explicit KeSkinTopologyBeforeTessellationI(const KiVolumeMeshUnstructured& mesh)
      : m_mesh(&mesh) {}
  KeSkinTopologyBeforeTessellationI(const KeSkinTopologyBeforeTessellationI&) = delete;
  KeSkinTopologyBeforeTessellationI& operator=(const KeSkinTopologyBeforeTessellationI&) = delete;
  ~KeSkinTopologyBeforeTessellationI() override;

  std::size_t getNumCells() const override { return m_numCells; }
  // cellId must be below getNumCells().
  const KeXSkinCellBeforeTessellation* getCell(std::size_t cellId) const override {
    return m_cells + cellId;
  }
  std::size_t getEndNodeId() const override { return m_endNodeId; }
  // New stamp, no cell.
  void clear() override;

  // Replaces the cells by one per face, in the faces' order: facet facetIndex of the owner cell,
  // its sub-triangles wound like the facet's node list (into the cell).
  // The runs of a parallel pass are turned into cells in parallel on the module's arena, each
  // thread constructing (and so first touching) the cells of its runs; such cells are also
  // destroyed in parallel. If a cell throws while being built, no cell is left.
  void addFaces(const KxSkinFaces& faces);
  // The same from owners and facets in order: the runs of a parallel pass in parallel.
  void addFaces(const KxSkinFaceOrder& faces);

 private:
  using Cell = KeXSkinCellBeforeTessellation;

  // Cells in order from forEach(f), f called with (owner, facet) of each face in order.
  template <typename ForEach>
  void addSerially(std::size_t numFaces, ForEach forEach);
  // Cells from runs [0, numRuns) in parallel; run r has runSize(r) faces, whose (owner, facet)
  // forEachInRun(r, f) gives in order.
  template <typename RunSize, typename ForEachInRun>
  void addInParallel(std::size_t numRuns, RunSize runSize, ForEachInRun forEachInRun);

  // Destroys the cells and frees their room.
  void release();

  const KiVolumeMeshUnstructured* m_mesh;
  // Room for the cells of the last addFaces, the first m_numCells constructed.
  Cell* m_cells = nullptr;
  std::size_t m_numCells = 0;
  bool m_builtInParallel = false;
  std::size_t m_endNodeId = 0;
};
