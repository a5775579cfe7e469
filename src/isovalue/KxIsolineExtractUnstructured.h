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
#include "framework/KxParallel.h"
#include "gridlux/KiIsolineExtractUnstructured.h"
#include "isovalue/KeIsolineMesh.h"

// One KeIsolineMesh per distinct level, in ascending order. Passes: the levels equal to some node
// values are moved off them, the crossings are searched cell by cell,
// carrying a level cursor from edge to edge so that a cell costs its edges plus its crossings, and
// each level's mesh is built from its crossings. The first two passes change nothing, so a bad
// node id throws before any mesh, stamp or callback is touched. In parallel, the node values and
// the cells are read in chunks on the module's threads, each chunk's crossings concatenated in
// chunk order, and the levels' meshes built on several threads: the result is the serial one.
// The node values are not kept: an array of them would double the heap of a single level.
class KxIsolineExtractUnstructured : public virtual KiIsolineExtractUnstructured,
                                     public KxExtractor {
 public:
  // mesh is borrowed and must outlive the extractor.
  explicit KxIsolineExtractUnstructured(const KiSurfaceMeshUnstructured& mesh,
                                        bool parallel = false);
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

  using CrossingLists = std::vector<std::vector<Crossing>>;
  // A cell naming a node id outside the topology's range.
  struct BadCell {
    std::size_t cell, node;
  };

  bool runsInParallel() const { return m_parallel && !KxParallel::isSerial(); }
  void buildIsolines(const std::vector<double>& isovalues, const KiScalardSetI& scalars,
                     const KiCellFilterI* filter);
  // Moves each level that some but not all node values of the topology's range equal off them.
  void shiftLevels(std::vector<double>& levels, const KiScalardSetI& scalars) const;
  // The crossings of every level (by level index) over the cells filter accepts, into
  // m_crossings; throws std::out_of_range at a cell naming a node id outside the topology's range.
  void findCrossings(const std::vector<double>& levels, const KiScalardSetI& scalars,
                     const KiCellFilterI* filter);
  // Appends the crossings of the accepted cells of [first, end) to lists; stops at the first bad
  // cell and returns false with it in bad.
  bool findCrossingsInRange(std::size_t first, std::size_t end, const std::vector<double>& levels,
                            const KiScalardSetI& scalars, const KiCellFilterI* filter,
                            CrossingLists& lists, BadCell& bad) const;
  // Mesh w from its crossings at its level.
  void buildMesh(std::size_t w, const KiScalardSetI& scalars, bool parallel);
  template <typename Set, typename Input>
  const std::vector<const Set*>& extractDataSet(
      const Input& dataSet, std::map<std::pair<std::string, int>, std::vector<const Set*>>& lists);

  const KiSurfaceMeshUnstructured* m_mesh;
  bool m_parallel;
  std::vector<std::unique_ptr<KeIsolineMesh>> m_meshes;
  std::vector<const KiLineMeshUnstructured*> m_results;
  // Carried sets by (name, binding); entry i belongs to mesh i.
  std::map<std::pair<std::string, int>, std::vector<const KiScalardSetI*>> m_scalarLists;
  std::map<std::pair<std::string, int>, std::vector<const KiVec3dSetI*>> m_vec3Lists;
  // Mesh, filter, scalars and levels of the last completed request.
  KxChangeTracker m_changes;
  // Kept between rebuilds, so that a steady rebuild finds room for its crossings.
  // The crossings of each level found by the last search.
  CrossingLists m_crossings;
  // Each chunk's crossings of a parallel search.
  std::vector<CrossingLists> m_chunkCrossings;
};
