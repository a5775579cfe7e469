// The tessellated-mesh extractors: a tessellator applied to an application's surface or line
// mesh, each cell its own parent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KxExtractor.h"
#include "framework/KxInputTimeStamps.h"
#include "gridlux/KeXtractedTessellatedLineMeshI.h"
#include "gridlux/KeXtractedTessellatedSurfaceMeshI.h"
#include "gridlux/KiTessellatedLineExtract.h"
#include "gridlux/KiTessellatedSurfaceExtract.h"

// Change detection on stamps only (topology, geometry, filter, tessellator; a new geometry stamp
// rebuilds everything) and the carrying of data sets, shared by both extractors. No callback is
// called while extracting.
class KxTessellatedMeshExtract : public virtual KxExtractor {
 public:
  // topology and geometry are the input mesh's, borrowed.
  KxTessellatedMeshExtract(const KiTopologyExplicitI& topology, const KiGeometryI& geometry);
  ~KxTessellatedMeshExtract() override;

  const KxInputTimeStamps& getStamps() const { return m_stamps; }
  std::size_t getTessellatorStamp() const { return m_tessellatorStamp; }

 protected:
  virtual KeXtractedTessellatedMeshI& getResultMesh() = 0;

  // Tessellates the cells of topology accepted by cellFilter (and alive) into result, unless no
  // input changed since the last call; the cells are checked first, so a faulty topology throws
  // before the result or the record change.
  template <typename Topology, typename Result>
  void update(KiTessellator& tessellator, const Topology& topology, const KiGeometryI& geometry,
              const KiCellFilterI* cellFilter, Result& result);

  const KiScalardSetI& carryScalarSet(const KiScalardSetI& dataSet);
  const KiVec3dSetI& carryVec3Set(const KiVec3dSetI& dataSet);

 private:
  // Whether the inputs differ from the record (filter: the effective one).
  bool isChanged(const KiCellFilterI* filter, const KiTessellator& tessellator) const;
  // Checks that every accepted cell exists and names node ids in the topology's range.
  // @throw std::logic_error for a null cell, std::out_of_range for an id outside the range
  void checkCells(const KiTopologyExplicitI& topology, const KiCellFilterI* filter) const;
  void record(const KiCellFilterI* filter, const KiTessellator& tessellator);

  KxInputTimeStamps m_stamps;
  std::size_t m_tessellatorStamp = SIZE_MAX;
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
