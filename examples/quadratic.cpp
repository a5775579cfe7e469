// Quadratic cells and tessellation: a sphere of 6-node triangles drawn smoothly by the geometric
// tessellator, printing the triangles and the largest distance from the sphere for three
// maxErrors, and the skin and the isosurface of the unit cube as gently bent quadratic cells
// (27-node hexahedra, 10-node tetrahedra) that answer through the library's kernels, their skins
// split by the basic tessellator into the kernels' facet triangles.
//
//   gridlux_example_quadratic [N [output-directory]]
//   N defaults to 24, files go to the current directory
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ExampleSupport.h"
#include "Tri6SphereMesh.h"
#include "UnitCubeMesh.h"
#include "gridlux/Gridlux.h"

using namespace example;

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  return runExample(argc, argv, [](std::size_t size, const std::string& dir) {
    bool ok = showSmoothSphere(dir + "sphere_tri6.vtk");
    std::printf(
        "the same block as quadratic cells, gently bent: 27-node hexahedra and 10-node "
        "tetrahedra\n");
    {
      const auto hex27 = app::makeQuadraticHexMesh<app::Hex27Cell>(size, true);
      ok = showSkin("hexahedra27", *hex27, hex27->geometry, dir + "skin_hex27.vtk", true) && ok;
      ok = showIsosurface("hexahedra27", *hex27, hex27->geometry, dir + "isosurface_hex27.vtk") &&
           ok;
    }
    {
      const auto tet10 = app::makeTet10Mesh(size, true);
      ok = showSkin("tetrahedra10", *tet10, tet10->geometry, dir + "skin_tet10.vtk", true) && ok;
      ok = showIsosurface("tetrahedra10", *tet10, tet10->geometry, dir + "isosurface_tet10.vtk") &&
           ok;
    }
    return ok;
  });
}
