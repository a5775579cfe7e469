// Load-time set-up of the cell kernels' class data: one static object in one translation unit
// runs every step in a fixed order, so no step depends on the order of dynamic initialisers
// across translation units.
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPolygonCellExtract.h"
#include "gridlux/KxPolyhedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxQuadrangleCellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace {

// Derives from the kernels only to reach their protected initClass.
class KxCellKernelLoader : KxPolyhedronCellExtract,
                           KxHexahedronCellExtract,
                           KxTetrahedronCellExtract,
                           KxPyramidCellExtract,
                           KxWedgeCellExtract,
                           KxPolygonCellExtract,
                           KxQuadrangleCellExtract {
 public:
  KxCellKernelLoader() {
    KxPolyhedronCellExtract::s_isInit = KxPolyhedronCellExtract::initClass();
    KxHexahedronCellExtract::s_isInit = KxHexahedronCellExtract::initClass();
    // The quadratic hexahedra (20, 27 and 21 nodes) take their steps here, in that order.
    KxTetrahedronCellExtract::s_isInit = KxTetrahedronCellExtract::initClass();
    // The pyramid's shared half cell is a plain static object whose destructor the runtime
    // registers itself, so its step follows the pyramid's without any work here.
    KxPyramidCellExtract::s_isInit = KxPyramidCellExtract::initClass();
    KxWedgeCellExtract::s_isInit = KxWedgeCellExtract::initClass();
    // The 18-node wedge (sub-cell tables, then its facet rows) takes its steps here.
    KxPolygonCellExtract::s_isInit = KxPolygonCellExtract::initClass();
    // The 15-node wedge takes its step here.
    KxQuadrangleCellExtract::s_isInit = KxQuadrangleCellExtract::initClass();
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
