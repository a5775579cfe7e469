// What the peer's sources share, with the peer's headers: the data behind the handles of Peer.h
// and the summaries of polygonal outputs. Included only where the peer is compiled in.
#pragma once

#include <vtkDataObject.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include "Peer.h"

class vtkStructuredGrid;

namespace peer {

struct Grid {
  vtkSmartPointer<vtkUnstructuredGrid> grid;
};

struct Image {
  vtkSmartPointer<vtkImageData> image;
};

/// A new grid on grid's coordinates (a new vtkPoints over the same array), cells and point data.
/// It holds nothing a search of grid left there (point locator, cell links, cell locator,
/// bounds): a filter run on it builds what it needs, as on a grid it meets for the first time.
vtkSmartPointer<vtkUnstructuredGrid> bareCopy(vtkUnstructuredGrid* grid);
/// The same for a structured grid (dimensions, coordinates and point data).
vtkSmartPointer<vtkStructuredGrid> bareCopy(vtkStructuredGrid* grid);

/// Points, polygons and total polygon area of a polygonal output.
Summary summarize(vtkPolyData* pd);
/// The same for a filter's output: a polygonal one, or the polygonal pieces of a composite one
/// (one piece per thread) added up.
Summary summarizeOutput(vtkDataObject* output);

}  // namespace peer
