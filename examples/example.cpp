// Showcase: the skin of an unstructured volume mesh, described to the library through its
// application interfaces (see UnitCubeMesh.h). The unit cube is cut into N x N x N hexahedra, and
// the same hexahedra into tetrahedra; a temperature field lives on the nodes. For both meshes the
// program extracts the skin serially and in parallel, carries the temperature onto it, prints a
// summary and writes the skin as a legacy VTK file that ParaView opens. It then extracts the
// isosurface at 0.3 of a second field, the distance to the cube's centre with a small bump (a
// closed bumpy sphere), carries the temperature onto it and writes it the same way. On the
// hexahedra it also samples that field at the cell centres, converts it to per-node values
// (printing their sum) and extracts and writes the isosurface at 0.3 of the converted field, and
// shows that the skin stays the same when the nodes come from two containers joined by a
// KxGeometryISet. It also writes the hexahedra's line skin (every skin edge once) and a sphere of
// 6-node triangles drawn smoothly by the geometric tessellator, printing the triangles and the
// largest distance from the sphere for three maxErrors. It repeats the skin and the isosurface for
// the block as gently bent quadratic cells (27-node hexahedra, 10-node tetrahedra) that answer
// through the library's kernels, their skins split by the basic tessellator into the kernels' facet
// triangles. The unit cube is then described as a regular grid with per-node (i, j, k) fields: its
// isosurface at 0.3 is printed beside the hexahedral one and written. The tetrahedral mesh is cut
// in parallel by a plane, a sphere and a cylinder through the cube's centre, each slice written
// with the temperature carried onto it. It extracts the hexahedra whose centre lies below the plane
// x + y + z = 1.2, each shrunk to 0.7 of its size, with the temperature, writes them, and then
// moves them to 0.85 without collecting them again. Last, it extracts the skin of the cube as a
// regular grid with a ball of cells refused, carrying a per-cell field, and as vertex hexahedra
// whose upper half is shifted by half a cell, whose skin shows the faces along the fault. The
// regular grid is also swept by slices at fractional K indices, and the same lattice as hexahedra
// addressed by (i, j, k) is sliced at the last of them. A slab of hexagonal prisms in two layers is
// converted into tetrahedra and pyramids, with its temperature and the source cell of every new
// cell carried along, and written as an unstructured grid. On both meshes it probes the temperature
// at 200 points along the cube's diagonal, from outside to outside, and writes the probed polyline.
// It also traces 20 streamlines through a swirl on the hexahedra, with the temperature along them.
// It writes the I, J and K cell layers at the middle index of the cube as a gently bent curvilinear
// grid with the temperature per node, and the K layer of the cube as hexahedra by node ids with a
// per-cell height. On the hexahedra's skin it draws the isolines of the carried temperature at 10
// levels and the clip line of the plane x + y + z = 1.5, and on the plane z = 0.5 as a regular
// surface mesh the isolines of the bumpy sphere. It writes the outline of the hexahedra (parallel)
// with the temperature on its nodes and the outline of the regular grid's cells within a ball
// (stair steps). It also slices both meshes through the centre on a grid of about 100 x 100 nodes
// (normal (1, 1, 1)), serially and in parallel, writing the grid with the temperature and a live
// flag per cell. First it prints the library's identity and the text dumps of a one-hexahedron mesh
// and its field.
//
//   gridlux_example [N [output-directory]]     N defaults to 24, files go to the current directory
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "HoneycombMesh.h"
#include "Tri6SphereMesh.h"
#include "UnitCubeBlocks.h"
#include "UnitCubeGrid.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace {

double temperature(const KbVec3d& p) {
  const double pi = 3.14159265358979323846;
  return 20.0 + 80.0 * p.z + 10.0 * std::sin(2.0 * pi * p.x) * std::cos(2.0 * pi * p.y);
}

double area(const KiSurfaceMeshUnstructured& skin) {
  double total = 0.0;
  const KiSurfaceTopologyExplicitI& cells = skin.getTopology();
  for (std::size_t c = 0; c < cells.getNumCells(); ++c)
    total += KxPolygonCellExtract::getArea(skin.getGeometry(), cells.getCell(c));
  return total;
}

// Legacy VTK polygon data: the surface's nodes, its polygons and a carried per-node field.
bool writeVtk(const std::string& path, const KiSurfaceMeshUnstructured& skin,
              const KiScalardSetI& field, const char* title = "Gridlux skin",
              bool perCell = false) {
  std::ofstream out(path);
  if (!out) return false;
  const KiGeometryI& geometry = skin.getGeometry();
  const KiSurfaceTopologyExplicitI& cells = skin.getTopology();
  const std::size_t numNodes = cells.getEndNodeId();
  std::size_t numIds = 0;
  for (std::size_t c = 0; c < cells.getNumCells(); ++c)
    numIds += 1 + cells.getCell(c)->getNumNodes();

  out << "# vtk DataFile Version 3.0\n" << title << "\nASCII\nDATASET POLYDATA\n";
  out << "POINTS " << numNodes << " double\n";
  out.precision(17);
  for (std::size_t n = 0; n < numNodes; ++n) {
    const KbVec3d p = geometry.getCoord(n);
    out << p.x << ' ' << p.y << ' ' << p.z << '\n';
  }
  out << "POLYGONS " << cells.getNumCells() << ' ' << numIds << '\n';
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const KiSurfaceCell* cell = cells.getCell(c);
    out << cell->getNumNodes();
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) out << ' ' << cell->getNodeIndex(i);
    out << '\n';
  }
  const std::size_t numValues = perCell ? cells.getNumCells() : numNodes;
  // The legacy format ends a name at the first blank.
  std::string name = field.getName();
  std::replace(name.begin(), name.end(), ' ', '_');
  out << (perCell ? "CELL_DATA " : "POINT_DATA ") << numValues << "\nSCALARS " << name
      << " double 1\nLOOKUP_TABLE default\n";
  for (std::size_t n = 0; n < numValues; ++n) out << field.get(n) << '\n';
  return static_cast<bool>(out);
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Prints where a file went, or that it could not be written; returns written.
bool reportWritten(bool written, const std::string& path) {
  if (written) {
    std::printf("%-12s written to %s\n", "", path.c_str());
  } else {
    std::printf("error: could not write %s\n", path.c_str());
  }
  return written;
}

// Extracts the skin of mesh serially and in parallel (through basic tessellators when asked, which
// split quadratic faces into their triangles), carries the field, prints a summary and writes the
// parallel skin to path. False when the two skins differ or the file was not written.
bool showSkin(const char* name, const KiVolumeMeshUnstructured& mesh, const app::Geometry& geometry,
              const std::string& path, bool tessellate = false) {
  const auto field = app::sampleNodes("temperature", geometry, temperature);
  std::unique_ptr<KiTessellator> serialTessellator(
      tessellate ? KiTessellator::getNewTessellatorBasic() : nullptr);
  std::unique_ptr<KiTessellator> parallelTessellator(
      tessellate ? KiTessellator::getNewTessellatorBasic() : nullptr);
  std::unique_ptr<KiSkinExtractUnstructured> serial(
      KiSkinExtractUnstructured::getNewInstance(mesh, false, serialTessellator.get()));
  std::unique_ptr<KiSkinExtractUnstructured> parallel(
      KiSkinExtractUnstructured::getNewInstance(mesh, true, parallelTessellator.get()));

  auto start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& serialSkin = serial->extractSkin();
  const double serialMs = millisecondsSince(start);
  start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& skin = parallel->extractSkin();
  const double parallelMs = millisecondsSince(start);
  start = std::chrono::steady_clock::now();
  const KiScalardSetI& onSkin = parallel->extractScalarSet(*field);
  const double carryMs = millisecondsSince(start);

  const std::size_t cells = skin.getTopology().getNumCells();
  std::printf("%-12s %9zu cells -> skin of %zu polygons, %zu nodes, area %.6f\n", name,
              mesh.getTopology().getNumCells(), cells, skin.getTopology().getEndNodeId(),
              area(skin));
  std::printf(
      "%-12s serial %.1f ms, parallel %.1f ms, temperature carried in %.1f ms "
      "(%.2f to %.2f)\n",
      "", serialMs, parallelMs, carryMs, onSkin.getMin(), onSkin.getMax());
  bool ok = serialSkin.getTopology().getNumCells() == cells;
  if (!ok) std::printf("error: the serial and the parallel skin differ\n");
  return reportWritten(writeVtk(path, skin, onSkin), path) && ok;
}

// Extracts the isosurface at 0.3 of the bumpy-sphere field serially and in parallel, carries the
// temperature onto it, prints a summary and writes the parallel result to path. False when the
// two results differ or the file was not written.
bool showIsosurface(const char* name, const KiVolumeMeshUnstructured& mesh,
                    const app::Geometry& geometry, const std::string& path) {
  const double level = 0.3;
  const auto field = app::sampleNodes("bumpy sphere", geometry, app::bumpySphere);
  const auto temperatures = app::sampleNodes("temperature", geometry, temperature);
  std::unique_ptr<KiIsosurfExtractUnstructured> serial(
      KiIsosurfExtractUnstructured::getNewInstance(mesh, false));
  std::unique_ptr<KiIsosurfExtractUnstructured> parallel(
      KiIsosurfExtractUnstructured::getNewInstance(mesh, true));

  auto start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& serialSurface = serial->extractIsosurf(level, *field);
  const double serialMs = millisecondsSince(start);
  start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& surface = parallel->extractIsosurf(level, *field);
  const double parallelMs = millisecondsSince(start);
  start = std::chrono::steady_clock::now();
  const KiScalardSetI& onSurface = parallel->extractScalarSet(*temperatures);
  const double carryMs = millisecondsSince(start);

  const std::size_t cells = surface.getTopology().getNumCells();
  const std::size_t nodes = surface.getTopology().getEndNodeId();
  std::printf("%-12s isosurface %.2f of the bumpy sphere: %zu polygons, %zu nodes, area %.6f\n",
              name, level, cells, nodes, area(surface));
  std::printf(
      "%-12s serial %.1f ms, parallel %.1f ms, temperature carried in %.1f ms "
      "(%.2f to %.2f)\n",
      "", serialMs, parallelMs, carryMs, onSurface.getMin(), onSurface.getMax());
  bool ok = serialSurface.getTopology().getNumCells() == cells &&
            serialSurface.getTopology().getEndNodeId() == nodes;
  if (!ok) std::printf("error: the serial and the parallel isosurface differ\n");
  return reportWritten(writeVtk(path, surface, onSurface, "Gridlux isosurface"), path) && ok;
}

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

// Legacy VTK polygon data holding only line cells, with an optional per-node field.
bool writeLinesVtk(const std::string& path, const KiLineMeshUnstructured& lines,
                   const char* title = "Gridlux line skin",
                   const KiScalardSetI* nodeField = nullptr) {
  std::ofstream out(path);
  if (!out) return false;
  const KiLineTopologyExplicitI& cells = lines.getTopology();
  const std::size_t numNodes = cells.getEndNodeId();
  out << "# vtk DataFile Version 3.0\n" << title << "\nASCII\nDATASET POLYDATA\n";
  out << "POINTS " << numNodes << " double\n";
  out.precision(17);
  for (std::size_t n = 0; n < numNodes; ++n) {
    const KbVec3d p = lines.getGeometry().getCoord(n);
    out << p.x << ' ' << p.y << ' ' << p.z << '\n';
  }
  out << "LINES " << cells.getNumCells() << ' ' << 3 * cells.getNumCells() << '\n';
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const KiLineCell* cell = cells.getCell(c);
    out << "2 " << cell->getNodeIndex(0) << ' ' << cell->getNodeIndex(1) << '\n';
  }
  if (nodeField != nullptr) {
    out << "POINT_DATA " << numNodes << "\nSCALARS " << nodeField->getName()
        << " double 1\nLOOKUP_TABLE default\n";
    for (std::size_t n = 0; n < numNodes; ++n) out << nodeField->get(n) << '\n';
  }
  return static_cast<bool>(out);
}

double lineLength(const KiLineMeshUnstructured& lines) {
  double length = 0.0;
  const KiLineTopologyExplicitI& cells = lines.getTopology();
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const KiLineCell* cell = cells.getCell(c);
    length += (lines.getGeometry().getCoord(cell->getNodeIndex(1)) -
               lines.getGeometry().getCoord(cell->getNodeIndex(0)))
                  .length();
  }
  return length;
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

// Probes the temperature at 200 points along the cube's diagonal, from outside to outside: prints
// how many points lie in the mesh and the largest deviation of the interpolated value from the
// exact field, and writes the polyline with the probed values (0 outside) to path. False when no
// interior point was found or the file was not written.
bool showProbe(const char* name, const KiVolumeMeshUnstructured& mesh,
               const app::Geometry& geometry, const std::string& path) {
  const auto field = app::sampleNodes("temperature", geometry, temperature);
  std::unique_ptr<KiPointProbeUnstructured> probe(KiPointProbeUnstructured::getNewInstance(mesh));
  constexpr std::size_t kPoints = 200;
  const KbVec3d from(-0.1, -0.1, -0.1), to(1.1, 1.1, 1.1);
  std::vector<KbVec3d> points;
  std::vector<double> values;
  std::size_t found = 0;
  double deviation = 0.0;
  std::size_t hint = static_cast<std::size_t>(-1);
  for (std::size_t i = 0; i < kPoints; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(kPoints - 1);
    const KbVec3d p = from + (to - from) * t;
    // Consecutive points mostly share a cell: the previous one is tried first.
    probe->probeFromCell(p, hint);
    hint = probe->getCellId();
    const double value = interpolateScalar(*probe, *field);
    if (probe->isFound()) {
      ++found;
      deviation = std::max(deviation, std::fabs(value - temperature(p)));
    }
    points.push_back(p);
    values.push_back(value);
  }
  std::printf("%-12s probe along the diagonal: %zu of %zu points found, largest deviation %.3g\n",
              name, found, kPoints, deviation);
  std::ofstream out(path);
  if (out) {
    out << "# vtk DataFile Version 3.0\nGridlux probe\nASCII\nDATASET POLYDATA\n";
    out << "POINTS " << kPoints << " double\n";
    out.precision(17);
    for (const KbVec3d& p : points) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    out << "LINES 1 " << kPoints + 1 << '\n' << kPoints;
    for (std::size_t i = 0; i < kPoints; ++i) out << ' ' << i;
    out << "\nPOINT_DATA " << kPoints << "\nSCALARS temperature double 1\nLOOKUP_TABLE default\n";
    for (double v : values) out << v << '\n';
  }
  return reportWritten(static_cast<bool>(out), path) && found > 0;
}

// A sphere of 6-node triangles through the geometric tessellator at three maxErrors: triangles
// and largest distance of a node from the sphere; the finest result is written to path with the
// height z carried onto it. False when the file was not written.
bool showSmoothSphere(const std::string& path) {
  const auto sphere = app::makeTri6Sphere(2);
  const auto height = app::sampleNodes("z", sphere->geometry, [](const KbVec3d& p) { return p.z; });
  KxEdgeErrorMetricGeometry metric(0.1);
  std::unique_ptr<KiTessellator> tessellator(KiTessellator::getNewTessellatorGeometry(&metric));
  std::unique_ptr<KiTessellatedSurfaceExtract> extractor(
      KiTessellatedSurfaceExtract::getNewInstance(*sphere));
  std::printf("sphere of %zu 6-node triangles through the geometric tessellator\n",
              sphere->topology.cells.size());
  const KiSurfaceMeshUnstructured* surface = nullptr;
  for (const double maxError : {0.1, 0.03, 0.01}) {
    metric.setMaxError(maxError);
    surface = &extractor->extractTessellatedSurface(*tessellator);
    double worst = 0.0;
    for (std::size_t i = 0; i < surface->getTopology().getEndNodeId(); ++i) {
      worst = std::max(worst, std::abs(surface->getGeometry().getCoord(i).length() - 1.0));
    }
    std::printf("%-12s maxError %.2f: %zu triangles, largest distance from the sphere %.2e\n", "",
                maxError, surface->getTopology().getNumCells(), worst);
  }
  const KiScalardSetI& onSurface = extractor->extractScalarSet(*height);
  return reportWritten(writeVtk(path, *surface, onSurface, "Gridlux geometric tessellation"), path);
}

// The unit cube of n^3 cells as a regular grid with per-node (i, j, k) fields: extracts the
// isosurface at 0.3 of the bumpy sphere, prints it beside the isosurface of the same hexahedra as
// an unstructured mesh, carries the temperature onto it and writes it to path. False when the
// two isosurfaces differ in their counts or the file was not written.
bool showIsosurfaceRegular(const app::HexMesh& hex, std::size_t n, const std::string& path) {
  const double level = 0.3;
  app::TopologyIjk topology(n);
  app::RegularGeometry box;
  app::RegularMesh grid(box, topology);
  const auto field = app::sampleGridNodes("bumpy sphere", hex.geometry, n, app::bumpySphere);
  const auto temperatures = app::sampleGridNodes("temperature", hex.geometry, n, temperature);
  std::unique_ptr<KiIsosurfExtractIjk> regular(KiIsosurfExtractIjk::getNewInstance(grid, false));
  auto start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& surface = regular->extractIsosurf(level, *field);
  const double ms = millisecondsSince(start);
  const KiScalardSetI& onSurface = regular->extractScalarSet(*temperatures);

  const auto hexField = app::sampleNodes("bumpy sphere", hex.geometry, app::bumpySphere);
  std::unique_ptr<KiIsosurfExtractUnstructured> unstructured(
      KiIsosurfExtractUnstructured::getNewInstance(hex, false));
  const KiSurfaceMeshUnstructured& reference = unstructured->extractIsosurf(level, *hexField);

  const std::size_t cells = surface.getTopology().getNumCells();
  const std::size_t nodes = surface.getTopology().getEndNodeId();
  std::printf(
      "%-12s isosurface %.2f of the bumpy sphere: %zu polygons, %zu nodes, area %.6f "
      "(%.1f ms)\n",
      "regular", level, cells, nodes, area(surface), ms);
  std::printf("%-12s the hexahedra's: %zu polygons, %zu nodes, area %.6f\n", "",
              reference.getTopology().getNumCells(), reference.getTopology().getEndNodeId(),
              area(reference));
  bool ok = cells == reference.getTopology().getNumCells() &&
            nodes == reference.getTopology().getEndNodeId();
  if (!ok) std::printf("error: the regular and the hexahedral isosurface differ\n");
  return reportWritten(writeVtk(path, surface, onSurface, "Gridlux isosurface of a regular grid"),
                       path) &&
         ok;
}

// Prints a slice's summary and writes it with the carried field to path; false when the file was
// not written.
bool reportSlice(const char* name, const KiSurfaceMeshUnstructured& slice,
                 const KiScalardSetI& field, double ms, const std::string& path) {
  std::printf(
      "%-12s %s slice: %zu polygons, %zu nodes, area %.6f (%.1f ms), temperature %.2f to "
      "%.2f\n",
      "tetrahedra", name, slice.getTopology().getNumCells(), slice.getTopology().getEndNodeId(),
      area(slice), ms, field.getMin(), field.getMax());
  const std::string title = std::string("Gridlux ") + name + " slice";
  return reportWritten(writeVtk(path, slice, field, title.c_str()), path);
}

// Plane (normal (1,1,1)), sphere (radius 0.35) and cylinder (axis z, radius 0.3) slices through
// the cube's centre, in parallel, with the temperature carried; written to dir. False when a file
// was not written.
bool showSlices(const app::TetMesh& tet, const std::string& dir) {
  const KbVec3d centre(0.5, 0.5, 0.5);
  const auto temperatures = app::sampleNodes("temperature", tet.geometry, temperature);
  std::unique_ptr<KiPlaneSliceExtractUnstructured> plane(
      KiPlaneSliceExtractUnstructured::getNewInstance(tet, true));
  std::unique_ptr<KiSphereSliceExtractUnstructured> sphere(
      KiSphereSliceExtractUnstructured::getNewInstance(tet, true));
  std::unique_ptr<KiCylinderSliceExtractUnstructured> cylinder(
      KiCylinderSliceExtractUnstructured::getNewInstance(tet, true));
  bool ok = true;

  // The plane's normal is not normalised: n.P = n.centre passes through the centre.
  const KbVec3d normal(1, 1, 1);
  auto start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& a = plane->extractPlaneSlice(normal, normal.dot(centre));
  double ms = millisecondsSince(start);
  ok = reportSlice("plane", a, plane->extractScalarSet(*temperatures), ms,
                   dir + "slice_plane.vtk") &&
       ok;

  start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& b = sphere->extractSphereSlice(centre, 0.35);
  ms = millisecondsSince(start);
  ok = reportSlice("sphere", b, sphere->extractScalarSet(*temperatures), ms,
                   dir + "slice_sphere.vtk") &&
       ok;

  start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& c =
      cylinder->extractCylinderSlice(centre, 0.3, KbVec3d(0, 0, 1));
  ms = millisecondsSince(start);
  ok = reportSlice("cylinder", c, cylinder->extractScalarSet(*temperatures), ms,
                   dir + "slice_cylinder.vtk") &&
       ok;
  return ok;
}

// Remembers the flags of the last recomputation an extractor reports.
class FlagRecorder : public KiExtractorCallback {
 public:
  bool geometry = false, topology = false, dataSet = false;
  void beginCallback(bool g, bool t, bool d) override {
    geometry = g;
    topology = t;
    dataSet = d;
  }
  void endCallback(bool, bool, bool) override {}
};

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
  FlagRecorder flags;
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
  std::printf(
      "%-12s factor 0.85: geometry changed %s, topology changed %s, data set changed %s, "
      "in %.1f ms, area %.6f\n",
      "", flags.geometry ? "yes" : "no", flags.topology ? "yes" : "no",
      flags.dataSet ? "yes" : "no", moveMs, area(cells));
  if (flags.topology || cells.getTopology().getNumCells() != polygons) {
    std::printf("error: a factor change collected the cells again\n");
    ok = false;
  }
  extractor->setExtractorCallback(nullptr);
  return ok;
}

// A per-cell field of block meshes given by a function of the cell centre.
class CellCentreField : public KiDataSetIjk<double> {
 public:
  CellCentreField(std::string name, std::size_t n, double (*f)(const KbVec3d&))
      : m_name(std::move(name)), m_h(1.0 / static_cast<double>(n)), m_f(f) {}
  double get(std::size_t i, std::size_t j, std::size_t k) const override {
    return m_f(KbVec3d((static_cast<double>(i) + 0.5) * m_h, (static_cast<double>(j) + 0.5) * m_h,
                       (static_cast<double>(k) + 0.5) * m_h));
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return m_name; }
  DataBinding getBinding() const override { return PER_CELL; }
  double getMin() const override { return 0.0; }
  double getMax() const override { return 1.0; }

 private:
  std::string m_name;
  double m_h;
  double (*m_f)(const KbVec3d&);
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

double distanceToCentre(const KbVec3d& p) {
  return std::sqrt((p.x - 0.5) * (p.x - 0.5) + (p.y - 0.5) * (p.y - 0.5) +
                   (p.z - 0.5) * (p.z - 0.5));
}

double height(const KbVec3d& p) { return p.z; }

// Refuses the cells whose centre lies within 0.3 of the cube's centre.
class BallRefused : public KiCellFilterIjk {
 public:
  explicit BallRefused(std::size_t n) : m_h(1.0 / static_cast<double>(n)) {}
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return distanceToCentre(KbVec3d((static_cast<double>(i) + 0.5) * m_h,
                                    (static_cast<double>(j) + 0.5) * m_h,
                                    (static_cast<double>(k) + 0.5) * m_h)) > 0.3;
  }
  std::size_t getTimeStamp() const override { return 1; }

 private:
  double m_h;
};

// Keeps the cells whose centre lies within 0.3 of the cube's centre.
class BallKept : public KiCellFilterIjk {
 public:
  explicit BallKept(std::size_t n) : m_refused(n) {}
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return !m_refused.acceptCell(i, j, k);
  }
  std::size_t getTimeStamp() const override { return 1; }

 private:
  BallRefused m_refused;
};

// The outline of the hexahedra (parallel) with the temperature on its nodes, and the filtered
// outline of the regular grid keeping a ball of cells: the stair steps of the cells' edges.
bool showOutlines(const KiVolumeMeshUnstructured& hex, const app::Geometry& nodes, std::size_t n,
                  const std::string& dir) {
  bool ok = true;
  {
    const auto field = app::sampleNodes("temperature", nodes, temperature);
    std::unique_ptr<KiOutlineExtractUnstructured> extractor(
        KiOutlineExtractUnstructured::getNewInstance(hex, true));
    const auto start = std::chrono::steady_clock::now();
    const KiLineMeshUnstructured& lines = extractor->extractOutline();
    const double ms = millisecondsSince(start);
    const KiScalardSetI& onLines = extractor->extractScalarSet(*field);
    std::printf("%-12s outline of %zu segments, length %.6f (parallel %.1f ms)\n", "hexahedra",
                lines.getTopology().getNumCells(), lineLength(lines), ms);
    const std::string path = dir + "outline_hex.vtk";
    if (!writeLinesVtk(path, lines, "Gridlux outline", &onLines)) {
      std::printf("error: could not write %s\n", path.c_str());
      ok = false;
    }
  }
  {
    const app::RegularCube cube(n);
    const BallKept ball(n);
    std::unique_ptr<KiOutlineExtractIjk> extractor(KiOutlineExtractIjk::getNewInstance(cube));
    const auto start = std::chrono::steady_clock::now();
    const KiLineMeshUnstructured& lines = extractor->extractOutline(&ball);
    const double ms = millisecondsSince(start);
    std::printf("%-12s ball kept -> outline of %zu segments, length %.6f, in %.1f ms\n", "regular",
                lines.getTopology().getNumCells(), lineLength(lines), ms);
    const std::string path = dir + "outline_regular_ball.vtk";
    if (!writeLinesVtk(path, lines, "Gridlux filtered outline")) {
      std::printf("error: could not write %s\n", path.c_str());
      ok = false;
    }
  }
  return ok;
}

// The cube as a regular grid with a ball of cells refused (the skin gains the ball's inside,
// coloured by the distance of each face's cell), and as vertex hexahedra whose upper half is
// shifted by half a cell along x (the skin gains both sides of the fault).
bool showBlockSkins(std::size_t n, const std::string& dir) {
  bool ok = true;
  {
    const app::RegularCube cube(n);
    const BallRefused ball(n);
    const CellCentreField distance("distance", n, distanceToCentre);
    std::unique_ptr<KiSkinExtractIjk> extractor(KiSkinExtractIjk::getNewInstance(cube));
    const auto start = std::chrono::steady_clock::now();
    const KiSurfaceMeshUnstructured& skin = extractor->extractSkin(&ball);
    const double ms = millisecondsSince(start);
    const KiScalardSetI& onSkin = extractor->extractScalarSet(distance);
    std::printf("%-12s ball refused -> skin of %zu faces, area %.6f, in %.1f ms\n", "regular",
                skin.getTopology().getNumCells(), area(skin), ms);
    ok = writeVtk(dir + "skin_regular.vtk", skin, onSkin, "Gridlux regular skin", true) && ok;
  }
  {
    const double half = 0.5 / static_cast<double>(n);
    const app::VertexCube cube(
        n, [n, half](std::size_t, std::size_t, std::size_t k, const KbVec3d& p) {
          return 2 * k >= n ? KbVec3d(p.x + half, p.y, p.z) : p;
        });
    const CellCentreField layer("height", n, height);
    std::unique_ptr<KiSkinExtractIjk> extractor(KiSkinExtractIjk::getNewInstance(cube));
    const auto start = std::chrono::steady_clock::now();
    const KiSurfaceMeshUnstructured& skin = extractor->extractSkin();
    const double ms = millisecondsSince(start);
    const KiScalardSetI& onSkin = extractor->extractScalarSet(layer);
    std::printf("%-12s shifted upper half -> skin of %zu faces, %zu nodes, area %.6f, in %.1f ms\n",
                "vertex", skin.getTopology().getNumCells(), skin.getTopology().getEndNodeId(),
                area(skin), ms);
    ok = writeVtk(dir + "skin_vertex.vtk", skin, onSkin, "Gridlux vertex skin", true) && ok;
  }
  return ok;
}

// Legacy VTK polygon data holding polylines, with a per-point field.
bool writePolylinesVtk(const std::string& path,
                       const std::vector<const KiLineMeshCurvilinear*>& lines,
                       const std::vector<const KeXtractedScalarSetI<double>*>& values) {
  std::ofstream out(path);
  if (!out) return false;
  std::size_t points = 0;
  for (const KiLineMeshCurvilinear* line : lines) points += line->getTopology().getNumCells() + 1;
  out << "# vtk DataFile Version 3.0\nGridlux streamlines\nASCII\nDATASET POLYDATA\n";
  out << "POINTS " << points << " double\n";
  out.precision(17);
  for (const KiLineMeshCurvilinear* line : lines) {
    for (std::size_t i = 0; i <= line->getTopology().getNumCells(); ++i) {
      const KbVec3d p = line->getGeometry().getCoord(i);
      out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
  }
  out << "LINES " << lines.size() << ' ' << points + lines.size() << '\n';
  std::size_t first = 0;
  for (const KiLineMeshCurvilinear* line : lines) {
    const std::size_t n = line->getTopology().getNumCells() + 1;
    out << n;
    for (std::size_t i = 0; i < n; ++i) out << ' ' << first + i;
    out << '\n';
    first += n;
  }
  out << "POINT_DATA " << points << "\nSCALARS temperature double 1\nLOOKUP_TABLE default\n";
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::size_t n = lines[l]->getTopology().getNumCells() + 1;
    // A line of one point carries no value: its seed's is written as 0.
    for (std::size_t i = 0; i < n; ++i)
      out << (i < values[l]->getSize() ? values[l]->get(i) : 0.0) << '\n';
  }
  return static_cast<bool>(out);
}

// Traces 20 seeds through a swirl around the cube's vertical axis, carries the temperature along
// the lines, prints a summary and writes them to path.
bool showStreamlines(const KiVolumeMeshUnstructured& mesh, const app::Geometry& geometry,
                     const std::string& path) {
  app::Vec3Set swirl("velocity", KiDataSet::PER_NODE);
  for (const KbVec3d& p : geometry.coords) swirl.values.emplace_back(-(p.y - 0.5), p.x - 0.5, 0.2);
  swirl.touch();
  const auto heat = app::sampleNodes("temperature", geometry, temperature);
  std::vector<KbVec3d> seeds;
  for (int i = 0; i < 20; ++i) seeds.emplace_back(0.55 + 0.4 * i / 19.0, 0.5, 0.05);
  std::unique_ptr<KiStreamlineExtractUnstructured> extractor(
      KiStreamlineExtractUnstructured::getNewInstance(mesh, false));
  extractor->setMaxLength(10.0);
  const auto start = std::chrono::steady_clock::now();
  const auto& lines = extractor->extractStreamline(swirl, seeds);
  const double ms = millisecondsSince(start);
  const auto& values = extractor->extractScalarSet(*heat);
  std::size_t points = 0;
  double length = 0.0;
  for (const KiLineMeshCurvilinear* line : lines) {
    const std::size_t n = line->getTopology().getNumCells() + 1;
    points += n;
    for (std::size_t i = 1; i < n; ++i)
      length += (line->getGeometry().getCoord(i) - line->getGeometry().getCoord(i - 1)).length();
  }
  std::printf("%-12s %zu streamlines of %zu points, total length %.4f (%.1f ms)\n", "hexahedra",
              lines.size(), points, length, ms);
  if (!writePolylinesVtk(path, lines, values)) {
    std::printf("error: could not write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Sweeps a slice of the cube as a regular grid along K through five fractions of the middle cell
// layer and on into the next layer, printing which requests kept the polygons, and writes the last
// slice with the bumpy field; then slices the same lattice as hexahedra addressed by (i, j, k) at
// the same index, where each cell is cut through its own parametrisation, and writes that too.
bool showLogicalSlices(const app::HexMesh& hex, std::size_t n, const std::string& dir) {
  app::TopologyIjk topology(n);
  app::RegularGeometry box;
  app::RegularMesh grid(box, topology);
  const auto field = app::sampleGridNodes("bumpy sphere", hex.geometry, n, app::bumpySphere);
  std::unique_ptr<KiInterpolatedLogicalSliceExtract> regular(
      KiInterpolatedLogicalSliceExtract::getNewInstance(grid, false));
  FlagRecorder flags;
  regular->setExtractorCallback(&flags);
  const double layer = static_cast<double>(n / 2);
  bool ok = true;
  std::size_t polygons = 0;
  double index = 0.0;
  for (double fraction : {0.1, 0.3, 0.5, 0.7, 0.9, 1.25}) {
    index = layer + fraction;
    flags = FlagRecorder();
    const auto start = std::chrono::steady_clock::now();
    const KiSurfaceMeshUnstructured& slice = regular->extractInterpolatedLogicalSlice(K, index);
    const double ms = millisecondsSince(start);
    polygons = slice.getTopology().getNumCells();
    std::printf("%-12s K = %6.2f: %zu quadrangles, %s, in %.2f ms\n", "regular", index, polygons,
                flags.topology ? "polygons rebuilt" : "polygons kept, nodes moved", ms);
    ok = polygons == n * n && ok;
  }
  const KiScalardSetI& onSlice = regular->extractScalarSet(*field);
  regular->setExtractorCallback(nullptr);
  ok = writeVtk(dir + "logical_slice_regular.vtk", regular->getExtract(), onSlice,
                "Gridlux slice at a fractional index") &&
       ok;

  app::HexahedronTopologyIjk hexahedra(n);
  app::HexahedronIjkMesh cells(hex.geometry, hexahedra);
  const auto hexField = app::sampleNodes("bumpy sphere", hex.geometry, app::bumpySphere);
  std::unique_ptr<KiInterpolatedLogicalSliceExtractUnstructuredIjk> ijk(
      KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(cells, false));
  const auto start = std::chrono::steady_clock::now();
  const KiSurfaceMeshUnstructured& slice = ijk->extractInterpolatedLogicalSlice(K, index);
  const double ms = millisecondsSince(start);
  const KiScalardSetI& onCells = ijk->extractScalarSet(*hexField);
  std::printf("%-12s K = %6.2f: %zu polygons, %zu nodes, in %.2f ms\n", "hex ijk", index,
              slice.getTopology().getNumCells(), slice.getTopology().getEndNodeId(), ms);
  if (slice.getTopology().getNumCells() != polygons) {
    std::printf("error: the regular and the hexahedral slice differ\n");
    ok = false;
  }
  ok = writeVtk(dir + "logical_slice_hexijk.vtk", slice, onCells,
                "Gridlux slice of hexahedra at a fractional index") &&
       ok;
  if (!ok) std::printf("error: the logical slices failed\n");
  return ok;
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
  std::size_t numIds = 0;
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const std::size_t n = cells.getCell(c)->getNumNodes();
    numIds += 1 + n;
    counts[n == 4 ? 0 : n == 5 ? 1 : n == 6 ? 2 : 3]++;
  }
  const std::size_t prisms = slab.getTopology().getNumCells();
  std::printf(
      "honeycomb slab of %zu hexagonal prisms (%zu nodes) to linear cells in %.1f ms: %zu "
      "tetrahedra, %zu pyramids, %zu wedges, %zu hexahedra, %zu nodes\n",
      prisms, slab.geometry.coords.size(), ms, counts[0], counts[1], counts[2], counts[3],
      cells.getEndNodeId());

  std::ofstream out(path);
  if (!out) return false;
  out << "# vtk DataFile Version 3.0\nGridlux polyhedra to linear cells\nASCII\n"
      << "DATASET UNSTRUCTURED_GRID\nPOINTS " << cells.getEndNodeId() << " double\n";
  out.precision(17);
  for (std::size_t id = 0; id < cells.getEndNodeId(); ++id) {
    const KbVec3d p = mesh.getGeometry().getCoord(id);
    out << p.x << ' ' << p.y << ' ' << p.z << '\n';
  }
  out << "CELLS " << cells.getNumCells() << ' ' << numIds << '\n';
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const KiVolumeCell* cell = cells.getCell(c);
    out << cell->getNumNodes();
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i) out << ' ' << cell->getNodeIndex(i);
    out << '\n';
  }
  // The legacy format's type codes of the tetrahedron, pyramid, wedge and hexahedron.
  out << "CELL_TYPES " << cells.getNumCells() << '\n';
  for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
    const std::size_t n = cells.getCell(c)->getNumNodes();
    out << (n == 4 ? 10 : n == 5 ? 14 : n == 6 ? 13 : 12) << '\n';
  }
  out << "CELL_DATA " << cells.getNumCells() << "\nSCALARS source_cell double 1\n"
      << "LOOKUP_TABLE default\n";
  for (double v : sourceOut.getValues()) out << v << '\n';
  out << "POINT_DATA " << cells.getEndNodeId() << "\nSCALARS temperature double 1\n"
      << "LOOKUP_TABLE default\n";
  for (double v : temperatureOut.getValues()) out << v << '\n';
  return static_cast<bool>(out) && counts[0] == 12 * prisms && counts[1] == 6 * prisms &&
         temperatureOut.getSize() == cells.getEndNodeId() &&
         sourceOut.getSize() == cells.getNumCells();
}

// The temperature at the nodes of a curvilinear mesh, by (i, j, k).
class NodeTemperature : public KiDataSetIjk<double> {
 public:
  explicit NodeTemperature(const KiGeometryIjk& lattice) : m_lattice(lattice) {}
  double get(std::size_t i, std::size_t j, std::size_t k) const override {
    return temperature(m_lattice.getCoord(i, j, k));
  }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return "temperature"; }
  DataBinding getBinding() const override { return PER_NODE; }
  double getMin() const override { return 0.0; }
  double getMax() const override { return 100.0; }

 private:
  const KiGeometryIjk& m_lattice;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

// Legacy VTK structured grid: the (ni + 1) x (nj + 1) points of a curvilinear surface, I fastest,
// and a per-node field.
bool writeVtk(const std::string& path, const KiSurfaceMeshCurvilinear& surface,
              const KiDataSetIj<double>& field, const char* title) {
  std::ofstream out(path);
  if (!out) return false;
  const std::size_t ni = surface.getTopology().getNumCellsI() + 1;
  const std::size_t nj = surface.getTopology().getNumCellsJ() + 1;
  out << "# vtk DataFile Version 3.0\n" << title << "\nASCII\nDATASET STRUCTURED_GRID\n";
  out << "DIMENSIONS " << ni << ' ' << nj << " 1\nPOINTS " << ni * nj << " double\n";
  out.precision(17);
  for (std::size_t j = 0; j < nj; ++j) {
    for (std::size_t i = 0; i < ni; ++i) {
      const KbVec3d p = surface.getGeometry().getCoord(i, j);
      out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
  }
  out << "POINT_DATA " << ni * nj << "\nSCALARS " << field.getName()
      << " double 1\nLOOKUP_TABLE default\n";
  for (std::size_t j = 0; j < nj; ++j)
    for (std::size_t i = 0; i < ni; ++i) out << field.get(i, j) << '\n';
  return static_cast<bool>(out);
}

// Slices mesh through the cube's centre with normal (1, 1, 1) on a grid of about 100 x 100 nodes,
// serially and in parallel, carries the temperature onto the grid, prints the live cells and the
// times, and writes the parallel grid with the temperature per node and a live flag per cell.
// False when the two grids differ, no cell is live or the file was not written.
bool showGridPlaneSlice(const char* name, const KiVolumeMeshUnstructured& mesh,
                        const app::Geometry& geometry, const std::string& path) {
  const auto field = app::sampleNodes("temperature", geometry, temperature);
  const KbVec3d normal(1, 1, 1);
  const double distance = KbVec3d(0.5, 0.5, 0.5).dot(normal) / normal.length();
  const double step = std::sqrt(3.0) / 99.5;  // 100 x 100 cells over the box diagonal
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> serial(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(mesh, false));
  std::unique_ptr<KiGridPlaneSliceExtractUnstructured> parallel(
      KiGridPlaneSliceExtractUnstructured::getNewInstance(mesh, true));
  double ms[2];
  const KeXSurfaceMeshCurvilinear* grids[2];
  const KeXDataSetIj<double>* values[2];
  KiGridPlaneSliceExtractUnstructured* extractors[2] = {serial.get(), parallel.get()};
  for (int k = 0; k < 2; ++k) {
    const auto start = std::chrono::steady_clock::now();
    grids[k] = &extractors[k]->extractGridPlaneSlice(normal, distance, step);
    values[k] = &extractors[k]->extractScalarSet(*field);
    ms[k] = millisecondsSince(start);
  }
  const KiTopologyIj& topology = grids[1]->getTopology();
  const std::size_t ni = topology.getNumCellsI(), nj = topology.getNumCellsJ();
  bool same = grids[0]->getTopology().getNumCellsI() == ni;
  std::size_t live = 0;
  for (std::size_t j = 0; same && j <= nj; ++j)
    for (std::size_t i = 0; i <= ni; ++i) {
      same = same &&
             grids[0]->getGeometry().getCoord(i, j) == grids[1]->getGeometry().getCoord(i, j) &&
             values[0]->get(i, j) == values[1]->get(i, j);
      if (i < ni && j < nj) {
        same = same && topology.isDead(i, j) == grids[0]->getTopology().isDead(i, j);
        live += topology.isDead(i, j) ? 0 : 1;
      }
    }
  std::printf(
      "%-12s grid-plane slice: %zu x %zu cells, %zu live; %.2f ms serial, %.2f ms parallel%s\n",
      name, ni, nj, live, ms[0], ms[1], same ? "" : " (DIFFERENT)");
  std::ofstream out(path);
  if (out) {
    out << "# vtk DataFile Version 3.0\nGridlux grid-plane slice\nASCII\nDATASET STRUCTURED_GRID\n";
    out << "DIMENSIONS " << ni + 1 << ' ' << nj + 1 << " 1\nPOINTS " << (ni + 1) * (nj + 1)
        << " double\n";
    out.precision(17);
    for (std::size_t j = 0; j <= nj; ++j)
      for (std::size_t i = 0; i <= ni; ++i) {
        const KbVec3d p = grids[1]->getGeometry().getCoord(i, j);
        out << p.x << ' ' << p.y << ' ' << p.z << '\n';
      }
    out << "CELL_DATA " << ni * nj << "\nSCALARS live int 1\nLOOKUP_TABLE default\n";
    for (std::size_t j = 0; j < nj; ++j)
      for (std::size_t i = 0; i < ni; ++i) out << (topology.isDead(i, j) ? 0 : 1) << '\n';
    out << "POINT_DATA " << (ni + 1) * (nj + 1) << "\nSCALARS temperature double 1\n"
        << "LOOKUP_TABLE default\n";
    for (std::size_t j = 0; j <= nj; ++j)
      for (std::size_t i = 0; i <= ni; ++i) out << values[1]->get(i, j) << '\n';
  }
  return reportWritten(static_cast<bool>(out), path) && same && live > 0;
}

// The I, J and K cell layers at the middle index of the gently bent curvilinear cube, with the
// temperature per node, and the K layer of the cube as hexahedra by node ids with the height of
// each cell's centre.
bool showCellLayers(std::size_t n, const std::string& dir) {
  bool ok = true;
  const app::CurvilinearCube cube(n, true);
  const NodeTemperature temperatures(cube.getGeometry());
  std::unique_ptr<KiLogicalSliceExtractCurvilinear> slice(
      KiLogicalSliceExtractCurvilinear::getNewInstance(cube));
  const char* const names[] = {"I", "J", "K"};
  for (KiSliceAxis axis : {KiSliceAxis::I, KiSliceAxis::J, KiSliceAxis::K}) {
    const char* name = names[static_cast<int>(axis)];
    const auto start = std::chrono::steady_clock::now();
    const KeXSurfaceMeshCurvilinear& layer = slice->extractLogicalSlice(axis, n / 2, false);
    const KeXDataSetIj<double>& onLayer = slice->extractScalarSet(temperatures);
    const double ms = millisecondsSince(start);
    std::printf(
        "%-12s logical slice %s = %zu -> %zu x %zu cells, temperature %.3f to %.3f, "
        "in %.2f ms\n",
        "curvilinear", name, n / 2, layer.getTopology().getNumCellsI(),
        layer.getTopology().getNumCellsJ(), onLayer.getMin(), onLayer.getMax(), ms);
    ok = layer.getTopology().getNumCellsI() == n && layer.getTopology().getNumCellsJ() == n && ok;
    ok = writeVtk(dir + "logical_slice_curvilinear_" + name + ".vtk", layer, onLayer,
                  "Gridlux curvilinear logical slice") &&
         ok;
  }
  const app::HexahedronIjkCube hexahedra(n);
  const CellCentreField heights("height", n, height);
  std::unique_ptr<KiLogicalSliceExtractUnstructuredIjk> hexSlice(
      KiLogicalSliceExtractUnstructuredIjk::getNewInstance(hexahedra));
  const KiSurfaceMeshUnstructured& layer =
      hexSlice->extractLogicalSlice(KiSliceAxis::K, n / 2, false);
  const KiScalardSetI& onLayer = hexSlice->extractScalarSet(heights);
  std::printf("%-12s logical slice K = %zu -> %zu quadrangles over %zu nodes, area %.6f\n",
              "hexahedra", n / 2, layer.getTopology().getNumCells(),
              layer.getTopology().getEndNodeId(), area(layer));
  ok = layer.getTopology().getNumCells() == n * n && ok;
  ok = writeVtk(dir + "logical_slice_hex_K.vtk", layer, onLayer, "Gridlux hexahedron logical slice",
                true) &&
       ok;
  return ok;
}

// Legacy VTK polygon data of several line meshes, each line carrying its mesh's level.
bool writeIsolinesVtk(const std::string& path,
                      const std::vector<const KiLineMeshUnstructured*>& meshes,
                      const std::vector<double>& levels, const char* title) {
  std::ofstream out(path);
  if (!out) return false;
  std::size_t numNodes = 0, numCells = 0;
  for (const KiLineMeshUnstructured* m : meshes) {
    numNodes += m->getTopology().getEndNodeId();
    numCells += m->getTopology().getNumCells();
  }
  out << "# vtk DataFile Version 3.0\n" << title << "\nASCII\nDATASET POLYDATA\n";
  out << "POINTS " << numNodes << " double\n";
  out.precision(17);
  for (const KiLineMeshUnstructured* m : meshes) {
    for (std::size_t n = 0; n < m->getTopology().getEndNodeId(); ++n) {
      const KbVec3d p = m->getGeometry().getCoord(n);
      out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
  }
  out << "LINES " << numCells << ' ' << 3 * numCells << '\n';
  std::size_t offset = 0;
  for (const KiLineMeshUnstructured* m : meshes) {
    const KiLineTopologyExplicitI& cells = m->getTopology();
    for (std::size_t c = 0; c < cells.getNumCells(); ++c) {
      const KiLineCell* cell = cells.getCell(c);
      out << "2 " << offset + cell->getNodeIndex(0) << ' ' << offset + cell->getNodeIndex(1)
          << '\n';
    }
    offset += cells.getEndNodeId();
  }
  out << "CELL_DATA " << numCells << "\nSCALARS isovalue double 1\nLOOKUP_TABLE default\n";
  for (std::size_t w = 0; w < meshes.size(); ++w) {
    for (std::size_t c = 0; c < meshes[w]->getTopology().getNumCells(); ++c) {
      out << levels[w] << '\n';
    }
  }
  return static_cast<bool>(out);
}

// An application's regular surface mesh: the plane z = height of the unit cube, n x n cells, and
// the bumpy-sphere field at its nodes.
class PlaneTopology : public KiTopologyIj {
 public:
  explicit PlaneTopology(std::size_t n) : m_n(n) {}
  std::size_t getNumCellsI() const override { return m_n; }
  std::size_t getNumCellsJ() const override { return m_n; }
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  std::size_t m_n;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

class PlaneMesh : public KiSurfaceMeshRegular {
 public:
  PlaneMesh(std::size_t n, double height) : m_topology(n) {
    m_geometry.min = KbVec3d(0, 0, height);
    m_geometry.max = KbVec3d(1, 1, height);
  }
  const KiGeometryRegular& getGeometry() const override { return m_geometry; }
  const KiTopologyIj& getTopology() const override { return m_topology; }

 private:
  app::RegularGeometry m_geometry;
  PlaneTopology m_topology;
};

class PlaneField : public KiScalardSetIj {
 public:
  PlaneField(std::size_t n, double height) : m_n(static_cast<double>(n)), m_height(height) {}
  double get(std::size_t i, std::size_t j) const override {
    return app::bumpySphere(
        KbVec3d(static_cast<double>(i) / m_n, static_cast<double>(j) / m_n, m_height));
  }
  double getMin() const override { return 0.0; }
  double getMax() const override { return 1.0; }
  std::size_t getTimeStamp() const override { return m_stamp; }
  std::string getName() const override { return "bumpy sphere"; }
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }

 private:
  double m_n, m_height;
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

// Isolines of the temperature at 10 levels on the hexahedra's skin, isolines of the bumpy sphere
// on the regular plane z = 0.5, and the clip line of the skin by x + y + z = 1.5, each written as
// legacy VTK lines. False when a file was not written or a result is empty.
bool showIsolines(const KiVolumeMeshUnstructured& mesh, const app::Geometry& geometry,
                  std::size_t size, const std::string& dir) {
  const auto temperatures = app::sampleNodes("temperature", geometry, temperature);
  std::unique_ptr<KiSkinExtractUnstructured> skinner(
      KiSkinExtractUnstructured::getNewInstance(mesh));
  const KiSurfaceMeshUnstructured& skin = skinner->extractSkin();
  const KiScalardSetI& onSkin = skinner->extractScalarSet(*temperatures);

  bool ok = true;
  std::vector<double> levels;
  for (int k = 0; k < 10; ++k) levels.push_back(15.0 + 10.0 * k);
  std::unique_ptr<KiIsolineExtractUnstructured> isolines(
      KiIsolineExtractUnstructured::getNewInstance(skin));
  auto start = std::chrono::steady_clock::now();
  const auto& lines = isolines->extractIsoline(levels, onSkin);
  const double ms = millisecondsSince(start);
  double length = 0.0;
  std::size_t segments = 0;
  for (const KiLineMeshUnstructured* l : lines) {
    length += lineLength(*l);
    segments += l->getTopology().getNumCells();
  }
  std::printf(
      "%-12s isolines of the temperature on the skin at %zu levels: %zu segments, "
      "length %.4f (%.1f ms)\n",
      "hexahedra", lines.size(), segments, length, ms);
  ok = segments > 0 && ok;
  if (writeIsolinesVtk(dir + "isolines_skin.vtk", lines, levels, "Gridlux isolines")) {
    std::printf("%-12s written to %s\n", "", (dir + "isolines_skin.vtk").c_str());
  } else {
    ok = false;
  }

  const PlaneMesh plane(size, 0.5);
  const PlaneField bumpy(size, 0.5);
  std::unique_ptr<KiIsolineExtractIj> planeIsolines(KiIsolineExtractIj::getNewInstance(plane));
  std::vector<double> planeLevels{0.1, 0.2, 0.3, 0.4};
  const auto& planeLines = planeIsolines->extractIsoline(planeLevels, bumpy);
  segments = 0;
  for (const KiLineMeshUnstructured* l : planeLines) segments += l->getTopology().getNumCells();
  std::printf(
      "%-12s isolines of the bumpy sphere on the plane z = 0.5 at %zu levels: %zu "
      "segments\n",
      "regular", planeLines.size(), segments);
  ok = segments > 0 && ok;
  if (writeIsolinesVtk(dir + "isolines_plane.vtk", planeLines, planeLevels, "Gridlux isolines")) {
    std::printf("%-12s written to %s\n", "", (dir + "isolines_plane.vtk").c_str());
  } else {
    ok = false;
  }

  std::unique_ptr<KiClipLineExtractUnstructured> clip(
      KiClipLineExtractUnstructured::getNewInstance(skin));
  const KiLineMeshUnstructured& clipLine = clip->extractClipLine(KbVec3d(1, 1, 1), 1.5);
  std::printf("%-12s clip line of the skin by x + y + z = 1.5: %zu segments, length %.4f\n",
              "hexahedra", clipLine.getTopology().getNumCells(), lineLength(clipLine));
  ok = clipLine.getTopology().getNumCells() > 0 && ok;
  if (writeIsolinesVtk(dir + "clipline_skin.vtk", {&clipLine}, {0.0}, "Gridlux clip line")) {
    std::printf("%-12s written to %s\n", "", (dir + "clipline_skin.vtk").c_str());
  } else {
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  KiGridlux module;
  KiGridlux::init();
  std::cout << module.getProductName() << " " << module.getVersion() << std::endl;

  const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 24;
  if (n < 1 || n > 1000) {
    std::cerr << "usage: " << argv[0] << " [N [output-directory]]   (1 <= N <= 1000)" << std::endl;
    return 2;
  }
  const std::string dir = argc > 2 ? std::string(argv[2]) + "/" : std::string();
  const auto size = static_cast<std::size_t>(n);

  {
    // The interfaces' own text dumps, on the smallest mesh: one hexahedron and its temperature.
    const auto cube = app::makeHexMesh(1);
    const auto field = app::sampleNodes("temperature", cube->geometry, temperature);
    std::cout << static_cast<const KiMesh&>(*cube) << *field << std::endl;
  }
  std::printf("unit cube of %zu x %zu x %zu hexahedra, and of 6 tetrahedra per hexahedron\n", size,
              size, size);

  bool ok = true;
  const auto hex = app::makeHexMesh(size);
  ok = showSkin("hexahedra", *hex, hex->geometry, dir + "skin_hex.vtk") && ok;
  ok = showIsosurface("hexahedra", *hex, hex->geometry, dir + "isosurface_hex.vtk") && ok;
  ok = showIsosurfaceFromCells("hexahedra", *hex, hex->geometry,
                               dir + "isosurface_from_cells_hex.vtk") &&
       ok;
  ok = showGeometrySet(*hex) && ok;
  ok = showCells("hexahedra", *hex, hex->geometry, dir + "cells_hex.vtk") && ok;
  ok = showIsosurfaceRegular(*hex, size, dir + "isosurface_regular.vtk") && ok;
  ok = showLineSkin("hexahedra", *hex, dir + "skin_lines_hex.vtk") && ok;
  ok = showProbe("hexahedra", *hex, hex->geometry, dir + "probe_hex.vtk") && ok;
  ok = showStreamlines(*hex, hex->geometry, dir + "streamlines_hex.vtk") && ok;
  if (size > 1) ok = showLogicalSlices(*hex, size, dir) && ok;
  ok = showIsolines(*hex, hex->geometry, size, dir) && ok;
  ok = showGridPlaneSlice("hexahedra", *hex, hex->geometry, dir + "grid_plane_hex.vtk") && ok;
  {
    const auto tet = app::makeTetMesh(size);
    ok = showSkin("tetrahedra", *tet, tet->geometry, dir + "skin_tet.vtk") && ok;
    ok = showIsosurface("tetrahedra", *tet, tet->geometry, dir + "isosurface_tet.vtk") && ok;
    ok = showSlices(*tet, dir) && ok;
    ok = showProbe("tetrahedra", *tet, tet->geometry, dir + "probe_tet.vtk") && ok;
    ok = showGridPlaneSlice("tetrahedra", *tet, tet->geometry, dir + "grid_plane_tet.vtk") && ok;
  }
  ok = showSmoothSphere(dir + "sphere_tri6.vtk") && ok;
  if (size > 1) ok = showBlockSkins(size, dir) && ok;
  ok = showPolyhedra(dir + "polyhedra_linear.vtk") && ok;
  ok = showCellLayers(size, dir) && ok;
  ok = showOutlines(*hex, hex->geometry, size, dir) && ok;
  std::printf(
      "the same block as quadratic cells, gently bent: 27-node hexahedra and 10-node "
      "tetrahedra\n");
  {
    const auto hex27 = app::makeQuadraticHexMesh<app::Hex27Cell>(size, true);
    ok = showSkin("hexahedra27", *hex27, hex27->geometry, dir + "skin_hex27.vtk", true) && ok;
    ok = showIsosurface("hexahedra27", *hex27, hex27->geometry, dir + "isosurface_hex27.vtk") && ok;
  }
  {
    const auto tet10 = app::makeTet10Mesh(size, true);
    ok = showSkin("tetrahedra10", *tet10, tet10->geometry, dir + "skin_tet10.vtk", true) && ok;
    ok =
        showIsosurface("tetrahedra10", *tet10, tet10->geometry, dir + "isosurface_tet10.vtk") && ok;
  }
  KiGridlux::finish();
  return ok ? 0 : 1;
}
