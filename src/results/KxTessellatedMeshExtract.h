// The tessellated-mesh extractors: a tessellator applied to an application's surface or line
// mesh, each cell its own parent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KeXtractedTessellatedLineMeshI.h"
#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"
#include "gridlux/KiTessellatedLineExtract.h"
#include "gridlux/KiTessellatedSurfaceExtract.h"

// Change tracking on stamps only (topology, geometry, filter, tessellator; a new geometry stamp
// rebuilds everything) and the announced carrying of data sets, shared by both extractors. No
// callback is called while tessellating.
class KxTessellatedMeshExtract : public virtual KxExtractor {
 public:
  // topology and geometry are the input mesh's, borrowed.
  KxTessellatedMeshExtract(const KiTopologyExplicitI& topology, const KiGeometryI& geometry);
  ~KxTessellatedMeshExtract() override;

  const KxChangeTracker& getChanges() const { return m_changes; }

 protected:
  virtual KeXtractedTessellatedMeshI& getResultMesh() = 0;

  // Tessellates the cells of topology accepted by cellFilter (and alive) into result, unless no
  // input changed since the last call; the cells are checked first, so a faulty topology throws
  // before the result or the record change. A failed tessellation leaves no record.
  template <typename Topology, typename Result>
  void update(KiTessellator& tessellator, const Topology& topology, const KiGeometryI& geometry,
              const KiCellFilterI* cellFilter, Result& result);

  const KiScalardSetI& carryScalarSet(const KiScalardSetI& dataSet);
  const KiVec3dSetI& carryVec3Set(const KiVec3dSetI& dataSet);

 private:
  // Checks that every accepted cell exists and names node ids in the topology's range.
  // @throw std::logic_error for a null cell, std::out_of_range for an id outside the range
  void checkCells(const KiTopologyExplicitI& topology, const KiCellFilterI* filter) const;

  KxChangeTracker m_changes;
};

class KxTessellatedSurfaceExtract : public virtual KiTessellatedSurfaceExtract,
                                    public KxTessellatedMeshExtract {
 public:
  // mesh is borrowed.
  explicit KxTessellatedSurfaceExtract(const KiSurfaceMeshUnstructured& mesh);
  ~KxTessellatedSurfaceExtract() override;

  const KiSurfaceMeshUnstructured& extractTessellatedSurface(
      KiTessellator& tessellator, const KiCellFilterI* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KiSurfaceMeshUnstructured& getExtract() const override { return m_result; }

 protected:
  KeXtractedTessellatedMeshI& getResultMesh() override { return m_result; }

 private:
  const KiSurfaceMeshUnstructured* m_mesh;
  KeXtractedTessellatedSurfaceMeshI m_result;
};

class KxTessellatedLineExtract : public virtual KiTessellatedLineExtract,
                                 public KxTessellatedMeshExtract {
 public:
  // mesh is borrowed.
  explicit KxTessellatedLineExtract(const KiLineMeshUnstructured& mesh);
  ~KxTessellatedLineExtract() override;

  const KiLineMeshUnstructured& extractTessellatedLine(KiTessellator& tessellator,
                                                       const KiCellFilterI* cellFilter) override;
  const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KiLineMeshUnstructured& getExtract() const override { return m_result; }

 protected:
  KeXtractedTessellatedMeshI& getResultMesh() override { return m_result; }

 private:
  const KiLineMeshUnstructured* m_mesh;
  KeXtractedTessellatedLineMeshI m_result;
};
