// The peer filters on VTK image data built from the regular-grid benchmark cases.
#include <map>
#include <memory>
#include <utility>

#include <vtkCellArray.h>
#include <vtkCompositeDataIterator.h>
#include <vtkCompositeDataSet.h>
#include <vtkCutter.h>
#include <vtkDoubleArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkPlaneCutter.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "Peer.h"

namespace peer {

struct Image {
  vtkSmartPointer<vtkImageData> image;
};

namespace {

// Points, polygons and total polygon area of a polygonal output.
Summary summarizePolys(vtkPolyData* pd) {
  Summary s;
  s.points = static_cast<std::size_t>(pd->GetNumberOfPoints());
  s.polygons = static_cast<std::size_t>(pd->GetNumberOfPolys());
  vtkCellArray* polys = pd->GetPolys();
  vtkIdType npts = 0;
  const vtkIdType* pts = nullptr;
  double a[3], b[3];
  for (polys->InitTraversal(); polys->GetNextCell(npts, pts);) {
    KbVec3d normal(0, 0, 0);
    for (vtkIdType i = 0; i < npts; ++i) {
      pd->GetPoint(pts[i], a);
      pd->GetPoint(pts[(i + 1) % npts], b);
      normal += KbVec3d(a[0], a[1], a[2]).cross(KbVec3d(b[0], b[1], b[2]));
    }
    s.area += 0.5 * normal.length();
  }
  return s;
}

// The same summed over the polygonal pieces of a composite output (one piece per thread).
Summary summarizeOutput(vtkDataObject* output) {
  if (auto* pd = vtkPolyData::SafeDownCast(output)) return summarizePolys(pd);
  Summary total;
  auto* pieces = vtkCompositeDataSet::SafeDownCast(output);
  if (pieces == nullptr) return total;
  vtkSmartPointer<vtkCompositeDataIterator> it;
  it.TakeReference(pieces->NewIterator());
  for (it->InitTraversal(); !it->IsDoneWithTraversal(); it->GoToNextItem()) {
    if (auto* pd = vtkPolyData::SafeDownCast(it->GetCurrentDataObject())) {
      const Summary s = summarizePolys(pd);
      total.points += s.points;
      total.polygons += s.polygons;
      total.area += s.area;
    }
  }
  return total;
}

vtkSmartPointer<vtkPlane> makePlane(const KbVec3d& origin, const KbVec3d& normal) {
  auto plane = vtkSmartPointer<vtkPlane>::New();
  plane->SetOrigin(origin.x, origin.y, origin.z);
  plane->SetNormal(normal.x, normal.y, normal.z);
  return plane;
}

}  // namespace

Image& getImage(std::size_t n, const std::vector<double>& nodeValues) {
  static std::map<std::pair<std::size_t, const std::vector<double>*>, std::unique_ptr<Image>> cache;
  auto& slot = cache[{n, &nodeValues}];
  if (slot) return *slot;
  slot = std::make_unique<Image>();
  slot->image = vtkSmartPointer<vtkImageData>::New();
  const int d = static_cast<int>(n) + 1;
  slot->image->SetDimensions(d, d, d);
  slot->image->SetOrigin(0, 0, 0);
  const double h = 1.0 / static_cast<double>(n);
  slot->image->SetSpacing(h, h, h);
  vtkNew<vtkDoubleArray> field;
  field->SetName("field");
  field->SetNumberOfValues(static_cast<vtkIdType>(nodeValues.size()));
  for (std::size_t i = 0; i < nodeValues.size(); ++i)
    field->SetValue(static_cast<vtkIdType>(i), nodeValues[i]);
  slot->image->GetPointData()->SetScalars(field);
  return *slot;
}

Summary flyingEdges(Image& image, double level, bool parallel, bool withSummary) {
  useThreads(parallel);
  vtkNew<vtkFlyingEdges3D> f;
  f->SetInputData(image.image);
  f->SetValue(0, level);
  f->ComputeNormalsOff();
  f->ComputeGradientsOff();
  f->ComputeScalarsOff();
  f->Update();
  return withSummary ? summarizePolys(f->GetOutput()) : Summary();
}

Summary cutImage(Image& image, const KbVec3d& origin, const KbVec3d& normal, bool parallel,
                 bool withSummary) {
  useThreads(parallel);
  vtkNew<vtkCutter> f;
  f->SetInputData(image.image);
  f->SetCutFunction(makePlane(origin, normal));
  f->Update();
  return withSummary ? summarizePolys(f->GetOutput()) : Summary();
}

Summary planeCutImage(Image& image, const KbVec3d& origin, const KbVec3d& normal,
                      bool withSummary) {
  useThreads(true);
  vtkNew<vtkPlaneCutter> f;
  f->SetInputData(image.image);
  f->SetPlane(makePlane(origin, normal));
  f->ComputeNormalsOff();
  f->Update();
  return withSummary ? summarizeOutput(f->GetOutputDataObject(0)) : Summary();
}

}  // namespace peer
