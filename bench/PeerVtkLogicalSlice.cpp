// The peer's one-layer volumes of interest on the unit cube as image data and as a structured
// grid, for the logical-slice cases.
#include <map>

#include <vtkDoubleArray.h>
#include <vtkExtractGrid.h>
#include <vtkExtractVOI.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>

#include "Peer.h"

namespace peer {

namespace {

// The field "temperature" at the (n + 1)^3 nodes, i fastest.
vtkSmartPointer<vtkDoubleArray> nodeField(std::size_t n, LatticeField field) {
  const vtkIdType p = static_cast<vtkIdType>(n) + 1;
  auto values = vtkSmartPointer<vtkDoubleArray>::New();
  values->SetName("temperature");
  values->Allocate(p * p * p);
  for (std::size_t k = 0; k <= n; ++k)
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i) values->InsertNextValue(field(i, j, k));
  return values;
}

vtkImageData* imageCube(std::size_t n, LatticeField field) {
  static std::map<std::size_t, vtkSmartPointer<vtkImageData>> cache;
  auto& image = cache[n];
  if (image) return image;
  const int p = static_cast<int>(n) + 1;
  const double h = 1.0 / static_cast<double>(n);
  image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(p, p, p);
  image->SetOrigin(0, 0, 0);
  image->SetSpacing(h, h, h);
  image->GetPointData()->AddArray(nodeField(n, field));
  return image;
}

vtkStructuredGrid* structuredCube(std::size_t n, LatticeField field) {
  static std::map<std::size_t, vtkSmartPointer<vtkStructuredGrid>> cache;
  auto& grid = cache[n];
  if (grid) return grid;
  const int p = static_cast<int>(n) + 1;
  grid = vtkSmartPointer<vtkStructuredGrid>::New();
  grid->SetDimensions(p, p, p);
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->Allocate(static_cast<vtkIdType>(p) * p * p);
  const double h = 1.0 / static_cast<double>(n);
  for (std::size_t k = 0; k <= n; ++k)
    for (std::size_t j = 0; j <= n; ++j)
      for (std::size_t i = 0; i <= n; ++i)
        points->InsertNextPoint(static_cast<double>(i) * h, static_cast<double>(j) * h,
                                static_cast<double>(k) * h);
  grid->SetPoints(points);
  grid->GetPointData()->AddArray(nodeField(n, field));
  return grid;
}

// The volume of interest: the whole extent but node layer m along axis.
void oneLayer(std::size_t n, int axis, std::size_t m, int voi[6]) {
  for (int a = 0; a < 3; ++a) {
    voi[2 * a] = 0;
    voi[2 * a + 1] = static_cast<int>(n);
  }
  voi[2 * axis] = static_cast<int>(m);
  voi[2 * axis + 1] = static_cast<int>(m);
}

// A new Filter on the layer of the cube; the point count of its output.
template <typename Filter, typename Data>
std::size_t sliceBy(Data* cube, std::size_t n, int axis, std::size_t m) {
  int voi[6];
  oneLayer(n, axis, m, voi);
  vtkNew<Filter> f;
  f->SetInputData(cube);
  f->SetVOI(voi);
  f->Update();
  return static_cast<std::size_t>(f->GetOutput()->GetNumberOfPoints());
}

}  // namespace

void prepareLogicalSliceCubes(std::size_t n, LatticeField field) {
  imageCube(n, field);
  structuredCube(n, field);
}

std::size_t sliceImageData(std::size_t n, LatticeField field, int axis, std::size_t m) {
  return sliceBy<vtkExtractVOI>(imageCube(n, field), n, axis, m);
}

std::size_t sliceStructuredGrid(std::size_t n, LatticeField field, int axis, std::size_t m) {
  return sliceBy<vtkExtractGrid>(structuredCube(n, field), n, axis, m);
}

}  // namespace peer
