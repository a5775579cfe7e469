// The unstructured cell extractor across threads: a serial extractor calls the application on the
// calling thread, a parallel one gives the serial result to the bit, from the kept copy of a list
// as from a filter, and throws for the first faulty cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CellExtractTestSupport.h"
#include "CellExtractUnstructuredTestSupport.h"
#include "ThreadRecorder.h"
#include "UnitCubeMesh.h"

namespace test_kx_cell_extract_unstructured_threads {

using namespace celltest::unstructured;  // what the cell tests share

namespace {

// Everything a result holds, to the bit: coordinates, the topology's lists and the provenance of
// every node and cell.
struct Bits {
  std::vector<std::uint64_t> coords;
  std::vector<std::size_t> nodeIds, cellOffsets, sourceNodes, sourceCells;
  bool operator==(const Bits& o) const {
    return coords == o.coords && nodeIds == o.nodeIds && cellOffsets == o.cellOffsets &&
           sourceNodes == o.sourceNodes && sourceCells == o.sourceCells;
  }
};

Bits bitsOf(const KiSurfaceMeshUnstructured& result) {
  const auto& mesh = dynamic_cast<const KeXtractedTessellatedSurfaceMeshI&>(result);
  const auto& geometry = dynamic_cast<const KeXTessellationGeometryI&>(mesh.getGeometry());
  Bits b;
  for (std::size_t i = 0; i < mesh.getGeometrySize(); ++i) {
    const KbVec3d p = geometry.getCoord(i);
    for (int c = 0; c < 3; ++c) {
      std::uint64_t word = 0;
      std::memcpy(&word, &p[c], sizeof word);
      b.coords.push_back(word);
    }
    if (i < geometry.getNumSourceNodes()) b.sourceNodes.push_back(geometry.getSourceNodeIndex(i));
  }
  b.nodeIds = mesh.getTessellationTopology().getNodeIds();
  b.cellOffsets = mesh.getTessellationTopology().getCellOffsets();
  b.sourceCells = mesh.getCellSourceCells();
  return b;
}

// Forwards to a geometry and records the threads that read it.
class ThreadRecordingGeometry : public KiGeometryI, public app::ThreadRecorder {
 public:
  explicit ThreadRecordingGeometry(const KiGeometryI& inner) : m_inner(&inner) {}
  KbVec3d getCoord(std::size_t id) const override {
    record();
    return m_inner->getCoord(id);
  }
  std::size_t getTimeStamp() const override { return m_inner->getTimeStamp(); }
  KbVec3d getMin() const override { return m_inner->getMin(); }
  KbVec3d getMax() const override { return m_inner->getMax(); }

 private:
  const KiGeometryI* m_inner;
};

// A volume mesh over another's topology, read through a recording geometry.
struct RecordedVolumeMesh : KiVolumeMeshUnstructured {
  const KiVolumeMeshUnstructured* inner;
  ThreadRecordingGeometry geometry;
  explicit RecordedVolumeMesh(const KiVolumeMeshUnstructured& mesh)
      : inner(&mesh), geometry(mesh.getGeometry()) {}
  const KiGeometryI& getGeometry() const override { return geometry; }
  const KiVolumeTopologyExplicitI& getTopology() const override { return inner->getTopology(); }
};

// Made serial, the extractor calls the application on the calling thread alone; made parallel,
// it gives the serial result to the bit: linear and quadratic cells (split into sub-triangles),
// dead cells, a filter and a list, shrunk, unshrunk and with the factor changed alone. The
// meshes are large enough for the collection and the copies to run in several runs.
TEST(KxCellExtractUnstructured, SerialStaysOnTheCallingThreadAndParallelGivesTheSerialResult) {
  auto hex = app::makeHexMesh(20);
  auto tet = app::makeTetMesh(12);
  auto tet10 = app::makeTet10Mesh(8, true);
  const auto deadEveryFifth = [](std::size_t numCells) {
    std::vector<bool> dead(numCells, false);
    for (std::size_t c = 0; c < numCells; c += 5) dead[c] = true;
    return dead;
  };
  hex->topology.setDead(deadEveryFifth(hex->topology.getNumCells()));
  tet->topology.setDead(deadEveryFifth(tet->topology.getNumCells()));
  const std::set<std::thread::id> caller{std::this_thread::get_id()};
  const std::pair<const char*, const KiVolumeMeshUnstructured*> meshes[] = {
      {"hexahedra with dead cells", hex.get()},
      {"tetrahedra with dead cells", tet.get()},
      {"bent 10-node tetrahedra", tet10.get()}};
  for (const auto& m : meshes) {
    RecordedVolumeMesh serialMesh(*m.second);
    const std::size_t numCells = m.second->getTopology().getNumCells();
    const app::CellFilter serialFilter([&](std::size_t id) {
      serialMesh.geometry.record();
      return id % 3 != 1;
    });
    const app::CellFilter filter([](std::size_t id) { return id % 3 != 1; });
    Ids list;
    for (std::size_t c = numCells + 10; c-- > 0;) {
      if (c % 2 == 0) list.push_back(c);
    }
    for (double factor : {0.8, 1.0}) {
      SCOPED_TRACE(testing::Message() << m.first << ", factor " << factor);
      Extractor serial(KiCellExtractUnstructured::getNewInstance(serialMesh, false));
      Extractor parallel(KiCellExtractUnstructured::getNewInstance(*m.second, true));
      serialMesh.geometry.takeThreads();
      const Bits a = bitsOf(serial->extractCells(factor, &serialFilter));
      EXPECT_EQ(serialMesh.geometry.takeThreads(), caller);
      ASSERT_GT(a.sourceCells.size(), 5000u);
      EXPECT_TRUE(a == bitsOf(parallel->extractCells(factor, &filter)));
      EXPECT_TRUE(same(snapshot(serial->getExtract()), snapshot(parallel->getExtract())));
      const Bits b = bitsOf(serial->extractCells(list, factor, &serialFilter));
      EXPECT_EQ(serialMesh.geometry.takeThreads(), caller);
      EXPECT_TRUE(b == bitsOf(parallel->extractCells(list, factor, &filter)));
      const Bits c = bitsOf(serial->extractCells(list, 0.5, &serialFilter));
      EXPECT_EQ(serialMesh.geometry.takeThreads(), caller);
      EXPECT_TRUE(c == bitsOf(parallel->extractCells(list, 0.5, &filter)));
    }
  }
}

// A list whose ids are all chosen is read from the extractor's one copy of it, run by run; runs
// with a refused id keep their own: either way the result is the filter form's to the bit,
// serial and parallel. A later request with another list that fails leaves that copy as it was:
// the kept cells re-tessellate to a fresh extraction's result.
TEST(KxCellExtractUnstructured, ListsReadFromTheKeptCopyGiveTheFilterResult) {
  auto mesh = app::makeHexMesh(24);
  const std::size_t numCells = mesh->topology.getNumCells();
  ASSERT_GT(numCells, 3 * 4096u) << "several runs of the parallel collection";
  Ids all(numCells);
  for (std::size_t id = 0; id < numCells; ++id) all[id] = id;
  const Ids descending(all.rbegin(), all.rend());
  bool failing = false;
  const app::CellFilter gap([&](std::size_t id) {
    if (failing && id == 7) throw std::runtime_error("filter failed");
    return id < 5000 || id >= 5100;
  });
  const app::CellFilter every([](std::size_t) { return true; });
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    Extractor byList(KiCellExtractUnstructured::getNewInstance(*mesh, parallel));
    Extractor byFilter(KiCellExtractUnstructured::getNewInstance(*mesh, parallel));
    EXPECT_TRUE(bitsOf(byList->extractCells(all, 0.8)) ==
                bitsOf(byFilter->extractCells(0.8, &every)));
    EXPECT_TRUE(bitsOf(byList->extractCells(descending, 0.8, &gap)) ==
                bitsOf(byFilter->extractCells(0.8, &gap)));

    failing = true;
    EXPECT_THROW(byList->extractCells(Ids{7, 9}, 0.8, &gap), std::runtime_error);
    failing = false;
    for (KbVec3d& p : mesh->geometry.coords) p *= 2.0;
    mesh->geometry.touch();
    Extractor fresh(KiCellExtractUnstructured::getNewInstance(*mesh, parallel));
    EXPECT_TRUE(bitsOf(byList->extractCells(all, 0.8, &gap)) ==
                bitsOf(fresh->extractCells(0.8, &gap)));
    EXPECT_EQ(engine(*byList).getStoredList(), all);
  }
}

// A cell naming a node id outside the range throws, from a parallel extractor as from a serial
// one, for the first such cell, however far apart the faulty cells lie; a repaired mesh extracts
// again.
TEST(KxCellExtractUnstructured, ParallelCollectionThrowsForTheFirstFaultyCell) {
  const std::size_t n = 20;
  auto mesh = app::makeHexMesh(n);
  std::vector<std::size_t> ids = app::hexCellIds(n);
  const std::size_t end = mesh->geometry.coords.size();
  std::vector<std::size_t> faulty = ids;
  faulty[8 * 6500 + 2] = end + 7;  // cell 6500
  faulty[8 * 4100 + 5] = end;      // cell 4100, in a later run than cell 10
  faulty[8 * 10 + 1] = end + 3;    // cell 10
  for (bool parallel : {false, true}) {
    for (bool byList : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (parallel ? "parallel" : "serial") << (byList ? " by list" : " by filter"));
      Extractor e(KiCellExtractUnstructured::getNewInstance(*mesh, parallel));
      mesh->topology.setCells(ids, 8, end);
      const Bits before = bitsOf(e->extractCells(0.5));
      mesh->topology.setCells(faulty, 8, end);
      for (std::size_t first : {std::size_t{10}, std::size_t{4100}}) {
        // The cells from first on, by list or by filter.
        Ids list;
        for (std::size_t c = first; c < n * n * n; ++c) list.push_back(c);
        const app::CellFilter from([first](std::size_t id) { return id >= first; });
        try {
          if (byList) {
            e->extractCells(list, 0.5);
          } else {
            e->extractCells(0.5, &from);
          }
          ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
          const std::size_t badId = first == 10 ? end + 3 : end;
          const std::string named =
              "cell " + std::to_string(first) + " names node id " + std::to_string(badId) + ",";
          EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
        EXPECT_TRUE(bitsOf(e->getExtract()) == before);
      }
      mesh->topology.setCells(ids, 8, end);
      EXPECT_TRUE(bitsOf(e->extractCells(0.5)) == before);
    }
  }
}

}  // namespace

}  // namespace test_kx_cell_extract_unstructured_threads
