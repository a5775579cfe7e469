// Skins and isosurfaces of unstructured volume meshes described to the library through its
// application interfaces (see UnitCubeMesh.h): the unit cube cut into N x N x N hexahedra and into
// 6 tetrahedra per hexahedron, with a temperature on the nodes. It prints the library's identity
// and the text dumps of a one-hexahedron mesh and its field; for both meshes it extracts the skin
// and the isosurface at 0.3 of the bumpy-sphere field serially and in parallel, carries the
// temperature onto them and writes them as legacy VTK files. On the hexahedra it also shows that
// the skin stays the same when the nodes come from two containers joined by a KxGeometryISet,
// extracts the cells below the plane x + y + z = 1.2 shrunk to 0.7 and then 0.85 of their size,
// and writes the line skin (every skin edge once).
//
//   gridlux_example_skin_isosurface [N [output-directory]]
//   N defaults to 24, files go to the current directory
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ExampleSupport.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

using namespace example;

namespace {

// Hands the hexahedra's nodes to the skin extractor as a KxGeometryISet of two parts (the nodes
// split in two containers) and checks that the skin is the same: same polygons, same nodes, same
// coordinates. False when anything differs.
bool showGeometrySet(const app::HexMesh& hex) {
  const std::vector<KbVec3d>& nodes = hex.geometry.coords;
  const std::size_t half = nodes.size() / 2;
  app::Geometry lower, upper;
  lower.coords.assign(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(half));
  upper.coords.assign(nodes.begin() + static_cast<std::ptrdiff_t>(half), nodes.end());
  KxGeometryISet set;
  set.add(lower, lower.coords.size());
  set.add(upper, upper.coords.size());

  // The same cells over the set of two parts.
  struct SetMesh : KiVolumeMeshUnstructured {
    const KiGeometryI& geometry;
    const KiVolumeTopologyExplicitI& topology;
    SetMesh(const KiGeometryI& g, const KiVolumeTopologyExplicitI& t) : geometry(g), topology(t) {}
    const KiGeometryI& getGeometry() const override { return geometry; }
    const KiVolumeTopologyExplicitI& getTopology() const override { return topology; }
  } split(set, hex.topology);

  std::unique_ptr<KiSkinExtractUnstructured> whole(
      KiSkinExtractUnstructured::getNewInstance(hex, false));
  std::unique_ptr<KiSkinExtractUnstructured> parts(
      KiSkinExtractUnstructured::getNewInstance(split, false));
  const KiSurfaceMeshUnstructured& a = whole->extractSkin();
  const KiSurfaceMeshUnstructured& b = parts->extractSkin();
  const KiSurfaceTopologyExplicitI& ta = a.getTopology();
  const KiSurfaceTopologyExplicitI& tb = b.getTopology();
  bool same = ta.getNumCells() == tb.getNumCells() && ta.getEndNodeId() == tb.getEndNodeId();
  for (std::size_t c = 0; same && c < ta.getNumCells(); ++c) {
    const KiSurfaceCell* ca = ta.getCell(c);
    const KiSurfaceCell* cb = tb.getCell(c);
    same = ca->getNumNodes() == cb->getNumNodes();
    for (std::size_t i = 0; same && i < ca->getNumNodes(); ++i)
      same = ca->getNodeIndex(i) == cb->getNodeIndex(i);
  }
  for (std::size_t n = 0; same && n < ta.getEndNodeId(); ++n)
    same = a.getGeometry().getCoord(n) == b.getGeometry().getCoord(n);
  std::printf("%-12s skin over a KxGeometryISet of two parts (%zu + %zu nodes): %s\n", "hexahedra",
              lower.coords.size(), upper.coords.size(), same ? "unchanged" : "DIFFERENT");
  return same;
}

// Extracts the cells of mesh whose centre lies below the plane x + y + z = 1.2, shrunk by 0.7,
// carries the temperature onto them and writes them to path; then changes the factor to 0.85 and
// prints what the extractor reports. False when a step fails or the file was not written.
bool showCells(const char* name, const KiVolumeMeshUnstructured& mesh,
               const app::Geometry& geometry, const std::string& path) {
  const auto temperatures = app::sampleNodes("temperature", geometry, temperature);
  const KiVolumeTopologyExplicitI& topology = mesh.getTopology();
  const app::CellFilter belowPlane([&](std::size_t id) {
    const KbVec3d c = topology.getCell(id)->getCenter(geometry);
    return c.x + c.y + c.z < 1.2;
  });
  std::unique_ptr<KiCellExtractUnstructured> extractor(
      KiCellExtractUnstructured::getNewInstance(mesh));
  app::RecordingCallback flags;
  extractor->setExtractorCallback(&flags);

  auto start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& cells = extractor->extractCells(0.7, &belowPlane);
  const double extractMs = millisecondsSince(start);
  const KiScalardSetI& onCells = extractor->extractScalarSet(*temperatures);
  const std::size_t polygons = cells.getTopology().getNumCells();
  std::printf(
      "%-12s cells below x + y + z = 1.2, shrunk to 0.7: %zu polygons, %zu nodes, "
      "area %.6f, in %.1f ms\n",
      name, polygons, cells.getTopology().getEndNodeId(), area(cells), extractMs);
  bool ok = polygons > 0 && polygons % 6 == 0;
  if (!ok) std::printf("error: the chosen hexahedra do not give 6 polygons each\n");
  ok = reportWritten(writeVtk(path, cells, onCells, "Gridlux cells"), path) && ok;

  start = std::chrono::steady_clock::now();
  extractor->extractCells(0.85, &belowPlane);
  const double moveMs = millisecondsSince(start);
  const app::RecordingCallback::Call changed = flags.lastBegin();
  std::printf(
      "%-12s factor 0.85: geometry changed %s, topology changed %s, data set changed %s, "
      "in %.1f ms, area %.6f\n",
      "", changed[1] ? "yes" : "no", changed[2] ? "yes" : "no", changed[3] ? "yes" : "no", moveMs,
      area(cells));
  if (changed[2] || cells.getTopology().getNumCells() != polygons) {
    std::printf("error: a factor change collected the cells again\n");
    ok = false;
  }
  extractor->setExtractorCallback(nullptr);
  return ok;
}

// Extracts the line skin serially and in parallel, prints a summary and writes it to path.
// False when the two differ or the file was not written.
bool showLineSkin(const char* name, const KiVolumeMeshUnstructured& mesh, const std::string& path) {
  std::unique_ptr<KiSkinExtractUnstructured> serial(
      KiSkinExtractUnstructured::getNewInstance(mesh, false));
  std::unique_ptr<KiSkinExtractUnstructured> parallel(
      KiSkinExtractUnstructured::getNewInstance(mesh, true));
  const auto start = std::chrono::steady_clock::now();
  const KiLineMeshUnstructured& lines = parallel->extractLineSkin();
  const double ms = millisecondsSince(start);
  const KiLineMeshUnstructured& reference = serial->extractLineSkin();
  const KiLineTopologyExplicitI& cells = lines.getTopology();
  const bool same = reference.getTopology().getNumCells() == cells.getNumCells() &&
                    reference.getTopology().getEndNodeId() == cells.getEndNodeId();
  std::printf("%-12s line skin of %zu edges, %zu nodes, length %.6f (parallel %.1f ms)\n", name,
              cells.getNumCells(), cells.getEndNodeId(), lineLength(lines), ms);
  if (!same) std::printf("error: the serial and the parallel line skin differ\n");
  return reportWritten(writeLinesVtk(path, lines), path) && same;
}

}  // namespace

int main(int argc, char** argv) {
  return runExample(argc, argv, [](std::size_t size, const std::string& dir) {
    KiGridlux module;
    std::cout << module.getProductName() << " " << module.getVersion() << std::endl;

    {
      // The interfaces' own text dumps, on the smallest mesh: one hexahedron and its temperature.
      const auto cube = app::makeHexMesh(1);
      const auto field = app::sampleNodes("temperature", cube->geometry, temperature);
      std::cout << static_cast<const KiMesh&>(*cube) << *field << std::endl;
    }
    std::printf("unit cube of %zu x %zu x %zu hexahedra, and of 6 tetrahedra per hexahedron\n",
                size, size, size);

    bool ok = true;
    const auto hex = app::makeHexMesh(size);
    ok = showSkin("hexahedra", *hex, hex->geometry, dir + "skin_hex.vtk") && ok;
    ok = showIsosurface("hexahedra", *hex, hex->geometry, dir + "isosurface_hex.vtk") && ok;
    ok = showGeometrySet(*hex) && ok;
    ok = showCells("hexahedra", *hex, hex->geometry, dir + "cells_hex.vtk") && ok;
    ok = showLineSkin("hexahedra", *hex, dir + "skin_lines_hex.vtk") && ok;
    {
      const auto tet = app::makeTetMesh(size);
      ok = showSkin("tetrahedra", *tet, tet->geometry, dir + "skin_tet.vtk") && ok;
      ok = showIsosurface("tetrahedra", *tet, tet->geometry, dir + "isosurface_tet.vtk") && ok;
    }
    return ok;
  });
}
