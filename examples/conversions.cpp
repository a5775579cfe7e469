// Conversions: on the unit cube as hexahedra the bumpy-sphere field sampled at the cell centres is
// converted to per-node values (their sum printed) and the isosurface at 0.3 of the converted field
// written; a slab of hexagonal prisms in two layers is converted into tetrahedra and pyramids, with
// its temperature and the source cell of every new cell carried along, and written as an
// unstructured grid.
//
//   gridlux_example_conversions [N [output-directory]]
//   N defaults to 24, files go to the current directory
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ExampleSupport.h"
#include "HoneycombMesh.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

using namespace example;

namespace {

// Samples the bumpy-sphere field at the cell centres, converts it to a per-node field, prints
// the sum of the node values, then extracts the isosurface at 0.3 of the converted field and
// writes it to path with that field on it. False when the file was not written.
bool showIsosurfaceFromCells(const char* name, const KiVolumeMeshUnstructured& mesh,
                             const app::Geometry& geometry, const std::string& path) {
  const double level = 0.3;
  const KiVolumeTopologyExplicitI& topology = mesh.getTopology();
  app::ScalarSet perCell("bumpy sphere", KiDataSet::PER_CELL);
  perCell.values.reserve(topology.getNumCells());
  for (std::size_t c = 0; c < topology.getNumCells(); ++c)
    perCell.values.push_back(app::bumpySphere(topology.getCell(c)->getCenter(geometry)));
  perCell.touch();

  std::unique_ptr<KiPerCellToPerNodeExtractUnstructured> converter(
      KiPerCellToPerNodeExtractUnstructured::getNewInstance(mesh, false));
  auto start = std::chrono::steady_clock::now();
  const KiScalardSetI& perNode = converter->extractScalarSet(perCell);
  const double convertMs = millisecondsSince(start);
  double sum = 0.0;
  for (std::size_t n = 0; n < topology.getEndNodeId(); ++n) sum += perNode.get(n);

  std::unique_ptr<KiIsosurfExtractUnstructured> isosurf(
      KiIsosurfExtractUnstructured::getNewInstance(mesh, true));
  start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& surface = isosurf->extractIsosurf(level, perNode);
  const KiScalardSetI& onSurface = isosurf->extractScalarSet(perNode);
  const double isoMs = millisecondsSince(start);
  std::printf("%-12s cell field converted to %zu node values in %.1f ms, sum %.9g\n", name,
              topology.getEndNodeId(), convertMs, sum);
  std::printf(
      "%-12s isosurface %.2f of the converted field: %zu polygons, %zu nodes, area %.6f "
      "(%.1f ms)\n",
      "", level, surface.getTopology().getNumCells(), surface.getTopology().getEndNodeId(),
      area(surface), isoMs);
  return reportWritten(
      writeVtk(path, surface, onSurface, "Gridlux isosurface of a converted cell field"), path);
}

// Converts a honeycomb slab of hexagonal prisms into linear cells, carries the temperature and
// the source cell, prints the count of each cell kind and writes the result to path as a legacy
// unstructured grid. False when the counts are not those of the split or the file failed.
bool showPolyhedra(const std::string& path) {
  const app::HoneycombMesh slab(40, 40, 2, 1.0, true);
  const auto temperatureField = slab.nodeTemperature();
  app::ScalarSet sourceCell("source cell", KiDataSet::PER_CELL);
  for (std::size_t c = 0; c < slab.getTopology().getNumCells(); ++c)
    sourceCell.values.push_back(static_cast<double>(c));
  sourceCell.touch();

  std::unique_ptr<KiPolyhedralToMixVolumeExtract> converter(
      KiPolyhedralToMixVolumeExtract::getNewInstance(slab));
  const auto start = std::chrono::steady_clock::now();
  const KeVolumeMeshUnstructured& mesh = converter->extractMixVolume();
  const double ms = millisecondsSince(start);
  const KeXtractedScalarSetI<double>& temperatureOut =
      converter->extractScalarSet(*temperatureField);
  const KeXtractedScalarSetI<double>& sourceOut = converter->extractScalarSet(sourceCell);

  const KiVolumeTopologyExplicitI& cells = mesh.getTopology();
  std::size_t counts[4] = {0, 0, 0, 0};  // tetrahedra, pyramids, wedges, hexahedra
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const std::size_t n = cells.getCell(c)->getNumNodes();
    counts[n == 4 ? 0 : n == 5 ? 1 : n == 6 ? 2 : 3]++;
  }
  const std::size_t prisms = slab.getTopology().getNumCells();
  std::printf(
      "honeycomb slab of %zu hexagonal prisms (%zu nodes) to linear cells in %.1f ms: %zu "
      "tetrahedra, %zu pyramids, %zu wedges, %zu hexahedra, %zu nodes\n",
      prisms, slab.geometry.coords.size(), ms, counts[0], counts[1], counts[2], counts[3],
      cells.getEndNodeId());

  // The legacy format's type codes of the tetrahedron, pyramid, wedge and hexahedron.
  std::vector<int> types;
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const std::size_t n = cells.getCell(c)->getNumNodes();
    types.push_back(n == 4 ? 10 : n == 5 ? 14 : n == 6 ? 13 : 12);
  }
  // A value missing from a carried field (the check below then fails) is written as 0.
  const auto valueOf = [](const KeXtractedScalarSetI<double>& set, std::size_t i) {
    return i < set.getSize() ? set.get(i) : 0.0;
  };
  app::VtkWriter out(path, "Gridlux polyhedra to linear cells", "UNSTRUCTURED_GRID");
  if (!out.good()) return false;
  out.points(cells.getEndNodeId(), [&](std::size_t id) { return mesh.getGeometry().getCoord(id); })
      .cells("CELLS", app::cellNodes(cells))
      .cellTypes(types)
      .scalars(true, cells.getNumCells(), "source_cell", "double",
               [&](std::size_t c) { return valueOf(sourceOut, c); })
      .scalars(false, cells.getEndNodeId(), "temperature", "double",
               [&](std::size_t n) { return valueOf(temperatureOut, n); });
  return out.good() && counts[0] == 12 * prisms && counts[1] == 6 * prisms &&
         temperatureOut.getSize() == cells.getEndNodeId() &&
         sourceOut.getSize() == cells.getNumCells();
}

}  // namespace

int main(int argc, char** argv) {
  return runExample(argc, argv, [](std::size_t size, const std::string& dir) {
    bool ok = true;
    {
      const auto hex = app::makeHexMesh(size);
      ok = showIsosurfaceFromCells("hexahedra", *hex, hex->geometry,
                                   dir + "isosurface_from_cells_hex.vtk") &&
           ok;
    }
    ok = showPolyhedra(dir + "polyhedra_linear.vtk") && ok;
    return ok;
  });
}
