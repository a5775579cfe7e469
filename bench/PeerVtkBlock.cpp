// The peer filters on VTK image data built from the regular-grid benchmark cases, and its plane
// and sphere cuts of image data and of unstructured grids.
#include <map>
#include <memory>
#include <utility>

#include <vtk3DLinearGridPlaneCutter.h>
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
#include <vtkSphere.h>

#include "PeerVtk.h"

namespace peer {

namespace {

vtkSmartPointer<vtkPlane> makePlane(const KbVec3d& origin, const KbVec3d& normal) {
  auto plane = vtkSmartPointer<vtkPlane>::New();
  plane->SetOrigin(origin.x, origin.y, origin.z);
  plane->SetNormal(normal.x, normal.y, normal.z);
  return plane;
}

// The peer's cutter with the plane on data, on one thread or on all.
Summary cut(vtkDataSet* data, const KbVec3d& origin, const KbVec3d& normal, bool parallel,
            bool withSummary) {
  useThreads(parallel);
  vtkNew<vtkCutter> f;
  f->SetInputData(data);
  // No contour value is set, so the cutter keeps its default single value 0 and yields the points
  // where the plane function vanishes, which is the plane itself.
  f->SetCutFunction(makePlane(origin, normal));
  f->Update();
  // The filter owns its output and dies on return, so the summary has to be taken here; without
  // one the caller gets a default Summary.
  return withSummary ? summarize(f->GetOutput()) : Summary();
}

// The peer's plane cutter (all threads, no normals) with the plane on data.
Summary planeCut(vtkDataSet* data, const KbVec3d& origin, const KbVec3d& normal, bool withSummary) {
  useThreads(true);
  vtkNew<vtkPlaneCutter> f;
  f->SetInputData(data);
  f->SetPlane(makePlane(origin, normal));
  f->ComputeNormalsOff();
  f->InterpolateAttributesOn();
  f->Update();
  // The output is fetched as a plain data object because this cutter may deliver a composite of
  // pieces, which summarizeOutput adds up.
  return withSummary ? summarizeOutput(f->GetOutputDataObject(0)) : Summary();
}

}  // namespace

// The cache key is n and the address of nodeValues, not its contents, so the caller must keep that
// vector alive and unchanged between calls. The returned reference stays valid as the map grows.
// Nothing locks the map, so calls must not overlap.
Image& getImage(std::size_t n, const std::vector<double>& nodeValues) {
  static std::map<std::pair<std::size_t, const std::vector<double>*>, std::unique_ptr<Image>> cache;
  auto& slot = cache[{n, &nodeValues}];
  if (slot) return *slot;
  slot = std::make_unique<Image>();
  slot->image = vtkSmartPointer<vtkImageData>::New();
  // n cells per axis need n + 1 nodes: n = 4 gives 5 x 5 x 5 points at spacing 0.25, the last at 4
  // * 0.25 = 1. n must be at least 1.
  const int d = static_cast<int>(n) + 1;
  slot->image->SetDimensions(d, d, d);
  slot->image->SetOrigin(0, 0, 0);
  const double h = 1.0 / static_cast<double>(n);
  slot->image->SetSpacing(h, h, h);
  vtkNew<vtkDoubleArray> field;
  field->SetName("field");
  field->SetNumberOfValues(static_cast<vtkIdType>(nodeValues.size()));
  // Image points are numbered with x fastest, then y, then z, so nodeValues must hold its (n +
  // 1)^3 values in that order.
  for (std::size_t i = 0; i < nodeValues.size(); ++i)
    field->SetValue(static_cast<vtkIdType>(i), nodeValues[i]);
  // Being the active scalars makes this the array flyingEdges contours without naming it.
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
  return withSummary ? summarize(f->GetOutput()) : Summary();
}

Summary cutImage(Image& image, const KbVec3d& origin, const KbVec3d& normal, bool parallel,
                 bool withSummary) {
  return cut(image.image, origin, normal, parallel, withSummary);
}

Summary planeCutImage(Image& image, const KbVec3d& origin, const KbVec3d& normal,
                      bool withSummary) {
  return planeCut(image.image, origin, normal, withSummary);
}

Summary planeSliceGrid(Grid& g, PlaneSlicer slicer, const KbVec3d& origin, const KbVec3d& normal,
                       bool parallel, bool withSummary) {
  if (slicer == PlaneSlicer::Cutter) return cut(g.grid, origin, normal, parallel, withSummary);
  // This choice ignores parallel, since planeCut always asks for all threads.
  if (slicer == PlaneSlicer::PlaneCutter) return planeCut(g.grid, origin, normal, withSummary);
  useThreads(parallel);
  vtkNew<vtk3DLinearGridPlaneCutter> f;
  f->SetInputData(g.grid);
  f->SetPlane(makePlane(origin, normal));
  f->MergePointsOn();
  f->InterpolateAttributesOn();
  f->ComputeNormalsOff();
  f->SetSequentialProcessing(!parallel);
  f->Update();
  return withSummary ? summarizeOutput(f->GetOutputDataObject(0)) : Summary();
}

Summary sphereCutGrid(Grid& g, const KbVec3d& centre, double radius, bool parallel,
                      bool withSummary) {
  useThreads(parallel);
  vtkNew<vtkSphere> sphere;
  sphere->SetCenter(centre.x, centre.y, centre.z);
  sphere->SetRadius(radius);
  vtkNew<vtkCutter> f;
  f->SetInputData(g.grid);
  // The sphere function is squared distance minus squared radius, and cut points are interpolated
  // linearly in it. With radius 0.5, an edge from the centre (-0.25) to distance 1 (0.75) is cut
  // at 0.25, so nodes need not lie on the sphere.
  f->SetCutFunction(sphere);
  f->Update();
  return withSummary ? summarize(f->GetOutput()) : Summary();
}

}  // namespace peer
