// What several example programs share: the temperature field, timing and reporting helpers, the
// skin and isosurface shows, and the command line. Meshes, data sets, the recording callback and
// the legacy VTK writer come from the application kit (tests/kit).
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

#include "RecordingCallback.h"
#include "UnitCubeMesh.h"
#include "VtkWriter.h"
#include "gridlux/Gridlux.h"

namespace example {

using app::writeLinesVtk;
using app::writeVtk;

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
