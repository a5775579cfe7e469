// What several example programs share: the temperature field, the legacy VTK writers for surfaces
// and lines, timing and reporting helpers, the skin and isosurface shows, and the command line.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

namespace example {

// The temperature field of the examples.
inline double temperature(const KbVec3d& p) {
  const double pi = 3.14159265358979323846;
  return 20.0 + 80.0 * p.z + 10.0 * std::sin(2.0 * pi * p.x) * std::cos(2.0 * pi * p.y);
}

inline double area(const KiSurfaceMeshUnstructured& skin) {
  double total = 0.0;
  const KiSurfaceTopologyExplicitI& cells = skin.getTopology();
  for (std::size_t c = 0; c < cells.getNumCells(); ++c)
    total += KxPolygonCellExtract::getArea(skin.getGeometry(), cells.getCell(c));
  return total;
}

// Legacy VTK polygon data: the surface's nodes, its polygons and a carried per-node field.
inline bool writeVtk(const std::string& path, const KiSurfaceMeshUnstructured& skin,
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

inline double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Prints where a file went, or that it could not be written; returns written.
inline bool reportWritten(bool written, const std::string& path) {
  if (written) {
    std::printf("%-12s written to %s\n", "", path.c_str());
  } else {
    std::printf("error: could not write %s\n", path.c_str());
  }
  return written;
}

// Legacy VTK polygon data holding only line cells, with an optional per-node field.
inline bool writeLinesVtk(const std::string& path, const KiLineMeshUnstructured& lines,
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

inline double lineLength(const KiLineMeshUnstructured& lines) {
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

// Extracts the skin of mesh serially and in parallel (through basic tessellators when asked, which
// split quadratic faces into their triangles), carries the field, prints a summary and writes the
// parallel skin to path. False when the two skins differ or the file was not written.
inline bool showSkin(const char* name, const KiVolumeMeshUnstructured& mesh,
                     const app::Geometry& geometry, const std::string& path,
                     bool tessellate = false) {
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
inline bool showIsosurface(const char* name, const KiVolumeMeshUnstructured& mesh,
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
// Reads the command line [N [output-directory]] into n (default 24) and dir (with a trailing
// slash, default the current directory); false, after printing the usage, when N is out of range.
inline bool readArguments(int argc, char** argv, std::size_t& n, std::string& dir) {
  const long value = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 24;
  if (value < 1 || value > 1000) {
    std::cerr << "usage: " << argv[0] << " [N [output-directory]]   (1 <= N <= 1000)" << std::endl;
    return false;
  }
  n = static_cast<std::size_t>(value);
  dir = argc > 2 ? std::string(argv[2]) + "/" : std::string();
  return true;
}

// Runs an example program: the module's set-up, the arguments [N [output-directory]], then
// body(size, dir), which returns whether every step succeeded. Exit code 0, 1 when a step failed,
// 2 for bad arguments.
template <typename Body>
int runExample(int argc, char** argv, Body body) {
  KiGridlux::init();
  std::size_t size = 0;
  std::string dir;
  if (!readArguments(argc, argv, size, dir)) return 2;
  const bool ok = body(size, dir);
  KiGridlux::finish();
  return ok ? 0 : 1;
}

}  // namespace example
