// Probes, grid-plane slices and streamlines on the unit cube as hexahedra and as tetrahedra: the
// temperature probed at 200 points along the cube's diagonal, from outside to outside, written as
// the probed polyline; both meshes sliced through the centre on a grid of about 100 x 100 nodes
// (normal (1, 1, 1)), serially and in parallel, the grid written with the temperature and a live
// flag per cell; and 20 streamlines traced through a swirl on the hexahedra, with the temperature
// along them.
//
//   gridlux_example_probes [N [output-directory]]
//   N defaults to 24, files go to the current directory
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ExampleSupport.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

using namespace example;

namespace {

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
  app::VtkWriter out(path, "Gridlux probe", "POLYDATA");
  std::vector<std::size_t> polyline(kPoints);
  for (std::size_t i = 0; i < kPoints; ++i) polyline[i] = i;
  out.points(points)
      .cells("LINES", {polyline})
      .scalars(false, kPoints, "temperature", "double", [&](std::size_t i) { return values[i]; });
  return reportWritten(out.good(), path) && found > 0;
}

// Legacy VTK polygon data holding polylines, with a per-point field.
bool writePolylinesVtk(const std::string& path,
                       const std::vector<const KiLineMeshCurvilinear*>& lines,
                       const std::vector<const KeXtractedScalarSetI<double>*>& values) {
  std::vector<KbVec3d> points;
  std::vector<std::vector<std::size_t>> polylines;
  std::vector<double> onPoints;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    polylines.emplace_back();
    for (std::size_t i = 0; i <= lines[l]->getTopology().getNumCells(); ++i) {
      polylines.back().push_back(points.size());
      points.push_back(lines[l]->getGeometry().getCoord(i));
      // A line of one point carries no value: its seed's is written as 0.
      onPoints.push_back(i < values[l]->getSize() ? values[l]->get(i) : 0.0);
    }
  }
  app::VtkWriter out(path, "Gridlux streamlines", "POLYDATA");
  out.points(points)
      .cells("LINES", polylines)
      .scalars(false, points.size(), "temperature", "double",
               [&](std::size_t i) { return onPoints[i]; });
  return out.good();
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
  const KiGeometryIj& plane = grids[1]->getGeometry();
  app::VtkWriter out(path, "Gridlux grid-plane slice", "STRUCTURED_GRID");
  out.dimensions(ni + 1, nj + 1, 1)
      .points((ni + 1) * (nj + 1),
              [&](std::size_t n) { return plane.getCoord(n % (ni + 1), n / (ni + 1)); })
      .scalars(true, ni * nj, "live", "int",
               [&](std::size_t c) { return topology.isDead(c % ni, c / ni) ? 0 : 1; })
      .scalars(false, (ni + 1) * (nj + 1), "temperature", "double",
               [&](std::size_t n) { return values[1]->get(n % (ni + 1), n / (ni + 1)); });
  return reportWritten(out.good(), path) && same && live > 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runExample(argc, argv, [](std::size_t size, const std::string& dir) {
    bool ok = true;
    const auto hex = app::makeHexMesh(size);
    ok = showProbe("hexahedra", *hex, hex->geometry, dir + "probe_hex.vtk") && ok;
    ok = showStreamlines(*hex, hex->geometry, dir + "streamlines_hex.vtk") && ok;
    ok = showGridPlaneSlice("hexahedra", *hex, hex->geometry, dir + "grid_plane_hex.vtk") && ok;
    {
      const auto tet = app::makeTetMesh(size);
      ok = showProbe("tetrahedra", *tet, tet->geometry, dir + "probe_tet.vtk") && ok;
      ok = showGridPlaneSlice("tetrahedra", *tet, tet->geometry, dir + "grid_plane_tet.vtk") && ok;
    }
    return ok;
  });
}
