// Load-time set-up of the cell kernels' class data: one static object in one translation unit
// runs every step in a fixed order, so no step depends on the order of dynamic initialisers
// across translation units.
#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedron21CellExtract.h"
#include "gridlux/KxHexahedron27CellExtract.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPolygonCellExtract.h"
#include "gridlux/KxPolyhedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxQuadrangleCellExtract.h"
#include "gridlux/KxTetrahedron10CellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxWedge15CellExtract.h"
#include "gridlux/KxWedge18CellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace {

// Derives from the kernels only to reach their protected initClass.
class KxCellKernelLoader : KxPolyhedronCellExtract,
                           KxHexahedronCellExtract,
                           KxHexahedron20CellExtract,
                           KxHexahedron27CellExtract,
                           KxHexahedron21CellExtract,
                           KxTetrahedronCellExtract,
                           KxPyramidCellExtract,
                           KxWedgeCellExtract,
                           KxWedge18CellExtract,
                           KxPolygonCellExtract,
                           KxWedge15CellExtract,
                           KxQuadrangleCellExtract,
                           KxTetrahedron10CellExtract {
 public:
  KxCellKernelLoader() {
    KxPolyhedronCellExtract::s_isInit = KxPolyhedronCellExtract::initClass();
    KxHexahedronCellExtract::s_isInit = KxHexahedronCellExtract::initClass();
    KxHexahedron20CellExtract::s_isInit = KxHexahedron20CellExtract::initClass();
    KxHexahedron27CellExtract::s_isInit = KxHexahedron27CellExtract::initClass();
    KxHexahedron21CellExtract::s_isInit = KxHexahedron21CellExtract::initClass();
    KxTetrahedronCellExtract::s_isInit = KxTetrahedronCellExtract::initClass();
    // The pyramid's shared half cell is a plain static object whose destructor the runtime
    // registers itself, so its step follows the pyramid's without any work here.
    KxPyramidCellExtract::s_isInit = KxPyramidCellExtract::initClass();
    KxWedgeCellExtract::s_isInit = KxWedgeCellExtract::initClass();
    KxWedge18CellExtract::s_isInit = KxWedge18CellExtract::initClass();
    // The 18-node wedge's triangular facet rows end in SIZE_MAX as constant data.
    KxPolygonCellExtract::s_isInit = KxPolygonCellExtract::initClass();
    KxWedge15CellExtract::s_isInit = KxWedge15CellExtract::initClass();
    KxQuadrangleCellExtract::s_isInit = KxQuadrangleCellExtract::initClass();
    // Last, after every table above.
    KxTetrahedron10CellExtract::s_isInit = KxTetrahedron10CellExtract::initClass();
  }
};

// The highest user priority runs it before every other dynamic initialiser of the image it is
// linked into (the shared library, or a test program built from the same objects), so no other
// static object can reach a kernel before its tables exist. Nothing is printed.
#if defined(__GNUC__)
__attribute__((init_priority(101)))
#endif
const KxCellKernelLoader s_cellKernelLoader;

}  // namespace
