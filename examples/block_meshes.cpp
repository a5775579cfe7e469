// Block meshes: the unit cube as a regular grid with per-node (i, j, k) fields, whose isosurface
// at 0.3 is printed beside that of its hexahedra and written; the skin of the grid with a ball of
// cells refused, carrying a per-cell field, and of the cube as vertex hexahedra whose upper half is
// shifted by half a cell, whose skin shows the faces along the fault; the I, J and K cell layers
// at the middle index of the cube as a gently bent curvilinear grid with the temperature per node,
// and the K layer of the cube as hexahedra by node ids with a per-cell height; the outlines of the
// cube as hexahedra (parallel) and of the regular grid's cells within a ball (stair steps).
//
//   gridlux_example_block_meshes [N [output-directory]]
//   N defaults to 24, files go to the current directory
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "BlockMesh.h"
#include "ExampleSupport.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

using namespace example;

namespace {

// The unit cube of n^3 cells as a regular grid with per-node (i, j, k) fields: extracts the
// isosurface at 0.3 of the bumpy sphere, prints it beside the isosurface of the same hexahedra as
// an unstructured mesh, carries the temperature onto it and writes it to path. False when the
// two isosurfaces differ in their counts or the file was not written.
bool showIsosurfaceRegular(const app::HexMesh& hex, std::size_t n, const std::string& path) {
  const double level = 0.3;
  stubs::TopologyIjk topology(n, n, n);
  stubs::GeometryRegular box;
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

// The cube as a regular grid with a ball of cells refused (the skin gains the ball's inside,
// coloured by the distance of each face's cell), and as vertex hexahedra whose upper half is
// shifted by half a cell along x (the skin gains both sides of the fault).
bool showBlockSkins(std::size_t n, const std::string& dir) {
  bool ok = true;
  {
    const app::BlockMesh block(app::BlockMeshOptions::unitCube(n));
    const app::RegularMesh& cube = block.regular;
    const app::BallCellFilterIjk ball(n, 0.3);  // refuses the cells within 0.3 of the centre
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
    app::BlockMesh block(app::BlockMeshOptions::unitCube(n));
    block.corners.move([n, half](std::size_t, std::size_t, std::size_t k, const KbVec3d& p) {
      return 2 * k >= n ? KbVec3d(p.x + half, p.y, p.z) : p;
    });
    const app::VertexMesh& cube = block.vertex;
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

// The I, J and K cell layers at the middle index of the gently bent curvilinear cube, with the
// temperature per node, and the K layer of the cube as hexahedra by node ids with the height of
// each cell's centre.
bool showCellLayers(std::size_t n, const std::string& dir) {
  bool ok = true;
  const app::BlockMesh bent(app::BlockMeshOptions::unitCube(n, true));
  const app::CurvilinearMesh& cube = bent.curvilinear;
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
  const app::BlockMesh block(app::BlockMeshOptions::unitCube(n));
  const app::HexahedronIjkMesh& hexahedra = block.hexahedronIjk;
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
    const app::BlockMesh block(app::BlockMeshOptions::unitCube(n));
    const app::RegularMesh& cube = block.regular;
    const app::BallCellFilterIjk ball(n, 0.3, true);  // keeps the cells within 0.3 of the centre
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
}  // namespace

int main(int argc, char** argv) {
  return runExample(argc, argv, [](std::size_t size, const std::string& dir) {
    bool ok = true;
    const auto hex = app::makeHexMesh(size);
    ok = showIsosurfaceRegular(*hex, size, dir + "isosurface_regular.vtk") && ok;
    if (size > 1) ok = showBlockSkins(size, dir) && ok;
    ok = showCellLayers(size, dir) && ok;
    ok = showOutlines(*hex, hex->geometry, size, dir) && ok;
    return ok;
  });
}
