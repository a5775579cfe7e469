// Slices: the unit cube as a regular grid swept by slices at fractional K indices, printing which
// requests only moved the nodes, and the same lattice as hexahedra addressed by (i, j, k) sliced at
// the last of them; the tetrahedral cube cut in parallel by a plane, a sphere and a cylinder
// through its centre, each slice written with the temperature carried onto it; on the hexahedra's
// skin the isolines of the carried temperature at 10 levels and the clip line of the plane
// x + y + z = 1.5, and on the plane z = 0.5 as a regular surface mesh the isolines of the bumpy
// sphere.
//
//   gridlux_example_slices [N [output-directory]]
//   N defaults to 24, files go to the current directory
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BlockMesh.h"
#include "ExampleSupport.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

using namespace example;

namespace {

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

// Sweeps a slice of the cube as a regular grid along K through five fractions of the middle cell
// layer and on into the next layer, printing which requests kept the polygons, and writes the last
// slice with the bumpy field; then slices the same lattice as hexahedra addressed by (i, j, k) at
// the same index, where each cell is cut through its own parametrisation, and writes that too.
bool showLogicalSlices(const app::HexMesh& hex, std::size_t n, const std::string& dir) {
  stubs::TopologyIjk topology(n, n, n);
  stubs::GeometryRegular box;
  app::RegularMesh grid(box, topology);
  const auto field = app::sampleGridNodes("bumpy sphere", hex.geometry, n, app::bumpySphere);
  std::unique_ptr<KiInterpolatedLogicalSliceExtract> regular(
      KiInterpolatedLogicalSliceExtract::getNewInstance(grid, false));
  app::RecordingCallback flags;
  regular->setExtractorCallback(&flags);
  const double layer = static_cast<double>(n / 2);
  bool ok = true;
  std::size_t polygons = 0;
  double index = 0.0;
  for (double fraction : {0.1, 0.3, 0.5, 0.7, 0.9, 1.25}) {
    index = layer + fraction;
    flags.calls.clear();
    const auto start = std::chrono::steady_clock::now();
    const KiSurfaceMeshUnstructured& slice = regular->extractInterpolatedLogicalSlice(K, index);
    const double ms = millisecondsSince(start);
    polygons = slice.getTopology().getNumCells();
    std::printf("%-12s K = %6.2f: %zu quadrangles, %s, in %.2f ms\n", "regular", index, polygons,
                flags.lastBegin()[2] ? "polygons rebuilt" : "polygons kept, nodes moved", ms);
    ok = polygons == n * n && ok;
  }
  const KiScalardSetI& onSlice = regular->extractScalarSet(*field);
  regular->setExtractorCallback(nullptr);
  ok = writeVtk(dir + "logical_slice_regular.vtk", regular->getExtract(), onSlice,
                "Gridlux slice at a fractional index") &&
       ok;

  app::HexaTopologyIjk hexahedra(n, n, n, 0);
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

// Legacy VTK polygon data of several line meshes, each line carrying its mesh's level.
bool writeIsolinesVtk(const std::string& path,
                      const std::vector<const KiLineMeshUnstructured*>& meshes,
                      const std::vector<double>& levels, const char* title) {
  std::vector<KbVec3d> points;
  std::vector<std::vector<std::size_t>> cells;
  std::vector<double> onCells;
  for (std::size_t w = 0; w < meshes.size(); ++w) {
    const KiLineTopologyExplicitI& lines = meshes[w]->getTopology();
    const std::size_t offset = points.size();
    for (std::size_t n = 0; n < lines.getEndNodeId(); ++n)
      points.push_back(meshes[w]->getGeometry().getCoord(n));
    for (std::size_t c = 0; c < lines.getNumCells(); ++c) {
      const KiLineCell* cell = lines.getCell(c);
      cells.push_back({offset + cell->getNodeIndex(0), offset + cell->getNodeIndex(1)});
      onCells.push_back(levels[w]);
    }
  }
  app::VtkWriter out(path, title, "POLYDATA");
  out.points(points)
      .cells("LINES", cells)
      .scalars(true, cells.size(), "isovalue", "double", [&](std::size_t c) { return onCells[c]; });
  return out.good();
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
  stubs::GeometryRegular m_geometry;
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
  return runExample(argc, argv, [](std::size_t size, const std::string& dir) {
    bool ok = true;
    const auto hex = app::makeHexMesh(size);
    if (size > 1) ok = showLogicalSlices(*hex, size, dir) && ok;
    ok = showIsolines(*hex, hex->geometry, size, dir) && ok;
    {
      const auto tet = app::makeTetMesh(size);
      ok = showSlices(*tet, dir) && ok;
    }
    return ok;
  });
}
