// Isoline extractor of unstructured surface meshes.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KiIsolineExtractUnstructured.h"
#include "isovalue/KeIsolineMesh.h"

// One KeIsolineMesh per distinct level, in ascending order. The crossings are searched cell by
// cell, carrying a level cursor from edge to edge so that a cell costs its edges plus its
// crossings; they are gathered aside first, so a bad node id throws before any mesh, stamp or
// callback is touched.
class KxIsolineExtractUnstructured : public virtual KiIsolineExtractUnstructured,
                                     public KxExtractor {
 public:
  // mesh is borrowed and must outlive the extractor.
  explicit KxIsolineExtractUnstructured(const KiSurfaceMeshUnstructured& mesh);
  ~KxIsolineExtractUnstructured() override;

  const std::vector<const KiLineMeshUnstructured*>& extractIsoline(
      std::vector<double>& isovalues, const KiScalardSetI& scalars,
      const KiCellFilterI* cellFilter) override;
  const std::vector<const KiScalardSetI*>& extractScalarSet(const KiScalardSetI& dataSet) override;
  const std::vector<const KiVec3dSetI*>& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const std::vector<const KiLineMeshUnstructured*>& getExtract() const override {
    return m_results;
  }

  const KeIsolineMesh& getMesh(std::size_t i) const { return *m_meshes.at(i); }
  std::size_t getNumMeshes() const { return m_meshes.size(); }

  // Sorts ascending with NaNs last, then drops values equal to their predecessor.
  static void sortIsovalues(std::vector<double>& isovalues);

 private:
  // One crossing found by the search: the input edge (e, h) of a cell at a level.
  struct Crossing {
    std::size_t e, h, cell;
  };

  void buildIsolines(const std::vector<double>& isovalues, const KiScalardSetI& scalars,
                     const KiCellFilterI* filter);
  // The crossings of every level (by level index) over the cells filter accepts; throws
  // std::out_of_range at a cell naming a node id outside the topology's range.
  void findCrossings(const std::vector<double>& levels, const KiScalardSetI& scalars,
                     const KiCellFilterI* filter,
                     std::vector<std::vector<Crossing>>& crossings) const;
  template <typename Set, typename Input>
  const std::vector<const Set*>& extractDataSet(
      const Input& dataSet, std::map<std::pair<std::string, int>, std::vector<const Set*>>& lists);

  const KiSurfaceMeshUnstructured* m_mesh;
  std::vector<std::unique_ptr<KeIsolineMesh>> m_meshes;
  std::vector<const KiLineMeshUnstructured*> m_results;
  // Carried sets by (name, binding); entry i belongs to mesh i.
  std::map<std::pair<std::string, int>, std::vector<const KiScalardSetI*>> m_scalarLists;
  std::map<std::pair<std::string, int>, std::vector<const KiVec3dSetI*>> m_vec3Lists;
  // Mesh, filter, scalars and levels of the last completed request.
  KxChangeTracker m_changes;
  // The crossings of each level found by the last search.
  std::vector<std::vector<Crossing>> m_crossings;
};
