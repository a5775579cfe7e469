// Conversion of polyhedral meshes to linear cells: honeycombs of hexagonal prisms of about 10^5
// and 10^6 cells, in layer order and shuffled (the facet table then holds many hexagons waiting
// for their neighbour). No peer filter does this conversion, so there is no ratio.
//
// One converter per case, as an application keeps it; the topology takes a new stamp before
// every timed iteration so that every iteration converts again. Before timing, the result is
// checked: 18 cells per prism, and one new node per prism and one per hexagon.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "BenchRatios.h"
#include "HoneycombMesh.h"
#include "gridlux/KiPolyhedralToMixVolumeExtract.h"

namespace {

struct Size {
  std::size_t nx, ny, nz;
};

// A honeycomb whose topology stamp can be renewed; built once per size and order.
class StampedHoneycomb : public app::HoneycombMesh {
 public:
  StampedHoneycomb(const Size& s, unsigned seed)
      : app::HoneycombMesh(s.nx, s.ny, s.nz, 1.0, true, seed),
        m_topology(app::HoneycombMesh::getTopology()) {}
  const KiVolumeTopologyExplicitI& getTopology() const override { return m_topology; }
  void touch() { m_topology.stamp = KxTimeStamp::getTimeStamp(); }

 private:
  // Forwards to the honeycomb's topology, under a stamp of its own.
  struct Topology : KiVolumeTopologyExplicitI {
    explicit Topology(const KiVolumeTopologyExplicitI& t) : inner(t) {}
    const KiVolumeTopologyExplicitI& inner;
    std::size_t stamp = KxTimeStamp::getTimeStamp();
    std::size_t getNumCells() const override { return inner.getNumCells(); }
    const KiVolumeCell* getCell(std::size_t id) const override { return inner.getCell(id); }
    std::size_t getEndNodeId() const override { return inner.getEndNodeId(); }
    std::size_t getTimeStamp() const override { return stamp; }
  };
  Topology m_topology;
};

StampedHoneycomb& honeycomb(const Size& s, unsigned seed) {
  static std::map<std::tuple<std::size_t, std::size_t, std::size_t, unsigned>,
                  std::unique_ptr<StampedHoneycomb>>
      cache;
  auto& slot = cache[{s.nx, s.ny, s.nz, seed}];
  if (!slot) slot = std::make_unique<StampedHoneycomb>(s, seed);
  return *slot;
}

void convertGridlux(benchmark::State& state, Size s, unsigned seed) {
  StampedHoneycomb& mesh = honeycomb(s, seed);
  const std::size_t cells = mesh.getTopology().getNumCells();
  std::unique_ptr<KiPolyhedralToMixVolumeExtract> converter(
      KiPolyhedralToMixVolumeExtract::getNewInstance(mesh));
  const KeVolumeMeshUnstructured* result = &converter->extractMixVolume();
  const std::size_t newNodes = result->getTopology().getEndNodeId() - mesh.geometry.coords.size();
  const std::size_t hexagons = s.nx * s.ny * (s.nz + 1);
  if (result->getTopology().getNumCells() != 18 * cells || newNodes != cells + hexagons) {
    char text[160];
    std::snprintf(text, sizeof text, "%zu cells and %zu new nodes, %zu and %zu expected",
                  result->getTopology().getNumCells(), newNodes, 18 * cells, cells + hexagons);
    state.SkipWithError(text);
    return;
  }
  for (auto _ : state) {
    mesh.touch();
    result = &converter->extractMixVolume();
    benchmark::DoNotOptimize(result);
  }
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(cells) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

const int registered = [] {
  const std::pair<const char*, Size> sizes[] = {{"1e5", {100, 100, 10}}, {"1e6", {200, 250, 20}}};
  for (const auto& size : sizes) {
    for (const unsigned seed : {0u, 1u}) {
      const std::string name = std::string("polyhedral2linear/honeycomb/") + size.first + "/" +
                               (seed ? "shuffled" : "ordered") + "/gridlux_serial";
      bench::registerCase(name, false, convertGridlux, size.second, seed);
    }
  }
  return 0;
}();

}  // namespace
