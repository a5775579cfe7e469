// What the peer's sources share, with the peer's headers: the data behind the handles of Peer.h
// and the summaries of polygonal outputs. Included only where the peer is compiled in.
#pragma once

#include <vtkDataObject.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include "Peer.h"

namespace peer {

struct Grid {
  vtkSmartPointer<vtkUnstructuredGrid> grid;
};

struct Image {
  vtkSmartPointer<vtkImageData> image;
};

/// Points, polygons and total polygon area of a polygonal output.
Summary summarize(vtkPolyData* pd);
/// The same for a filter's output: a polygonal one, or the polygonal pieces of a composite one
/// (one piece per thread) added up.
Summary summarizeOutput(vtkDataObject* output);

}  // namespace peer
