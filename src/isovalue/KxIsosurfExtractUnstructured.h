// Isosurface extractor of unstructured volume meshes: change detection around the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxParallel.h"
#include "gridlux/KiIsosurfExtractUnstructured.h"
#include "gridlux/KiTessellator.h"
#include "isovalue/KeIsosurfMeshBeforeTessellationI.h"
#include "isovalue/KxIsosurfExtractTool.h"
#include "isovalue/KxNodeSignWords.h"
#include "results/KxSurfaceExtractor.h"

// Without an application tessellator the result is the mesh before tessellation; with one, the
// tessellated mesh that this tessellator writes from it. The structured front ends and the shape
// slices own one of these and delegate to it.
class KxIsosurfExtractUnstructured : public virtual KiIsosurfExtractUnstructured,
                                     public KxSurfaceExtractor {
 public:
  // mesh is borrowed and must outlive the extractor; so must an application tessellator.
  KxIsosurfExtractUnstructured(const KiVolumeMeshUnstructured& mesh, bool parallel,
                               KiTessellator* tessellator);
  ~KxIsosurfExtractUnstructured() override;

  const KiSurfaceMeshUnstructured& extractIsosurf(double isovalue, const KiScalardSetI& scalarSet,
                                                  const KiCellFilterI* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) override;
  const KiSurfaceMeshUnstructured& getExtract() const override;

  // The polygons before tessellation, whichever result is returned.
  const KeIsosurfMeshBeforeTessellationI& getMeshBeforeTessellation() const { return m_before; }

 protected:
  // Coordinates of the nodes before tessellation from the input geometry.
  virtual void updateGeometry();
  // The signs at the (possibly nudged) level and the crossing-cell search, which reads every node
  // id of the accepted cells and throws std::out_of_range at one outside the topology's range.
  // Changes no result, so it runs before the callback. Returns the level used.
  virtual double findCrossingCells(double isovalue, const KiScalardSetI& scalarSet,
                                   const KiCellFilterI* cellFilter);
  // The result from the last search: polygons and edge factors at level. Coordinates are left
  // to updateGeometry.
  virtual void buildIsosurface(double level, const KiScalardSetI& scalarSet);
  // Classifies the request and does what it calls for; cellFilter already refuses dead cells.
  virtual const KiSurfaceMeshUnstructured& runExtraction(double isovalue,
                                                         const KiScalardSetI& scalarSet,
                                                         const KiCellFilterI* cellFilter);
  // Re-runs the application tessellator over the polygons; nothing without one.
  void retessellate();
  // The node signs at the level, nudged off the values equal to it when some but not all are
  // (a per-node set); numNodes is set to the topology's node count. Returns the level used.
  double computeSigns(double isovalue, const KiScalardSetI& scalarSet, std::size_t& numNodes);
  // The signs of the last computeSigns as words (bit k of word k / 64: node begin id + k below).
  const std::uint64_t* getSignWords() const { return m_signWords.data(); }
  // The result before tessellation, for engines that build it themselves.
  KeIsosurfMeshBeforeTessellationI& editMeshBeforeTessellation() { return m_before; }
  // Parallel extractor, unless loops are forced serial.
  bool runsInParallel() const { return m_parallel && !KxParallel::isSerial(); }

 private:
  bool hasApplicationTessellator() const { return m_applicationTessellator != nullptr; }
  // Tessellates the polygons into mesh with the application tessellator, which reads the
  // interpolated nodes for the call and the input mesh again afterwards.
  void tessellateInto(KeXtractedTessellatedSurfaceMeshI& mesh);
  // After a move of the input nodes with an application tessellator: re-tessellates, reporting a
  // change of topology only when the tessellated cells differ from the previous ones.
  void retessellateMovedNodes();
  // True when every node of mesh copies a node of the polygons (none was created in a cell).
  bool copiesPolygonNodes(const KeXtractedTessellatedSurfaceMeshI& mesh) const;

  template <typename T, typename Set>
  const KiDataSetI<T>& extractDataSet(const KiDataSetI<T>& input, Set* result);
  template <typename T, typename Set>
  void fillOnTessellatedMesh(const KiDataSetI<T>& input, Set& result) const;

  const KiVolumeMeshUnstructured* m_mesh;
  KiTessellator* m_applicationTessellator;
  bool m_parallel;
  std::vector<bool> m_signs;
  // The same signs as words, which the crossing-cell scan reads much faster than the bits.
  KxNodeSignWords m_signWords;
  KeIsosurfMeshBeforeTessellationI m_before;
  std::unique_ptr<KxIsosurfExtractTool> m_tool;
  // Mesh, filter, scalar set, tessellator and level of the last completed request.
  KxChangeTracker m_changes;
  // Scratch result of retessellateMovedNodes, created on first need.
  std::unique_ptr<KeXtractedTessellatedSurfaceMeshI> m_movedTessellation;
};
