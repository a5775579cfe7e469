// Test access to the protected class data and set-up steps of the linear volume kernels.
#pragma once

#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

// Opens protected members of the volume cell kernels to tests. Each struct derives from one kernel
// and names members in using-declarations, which gives them the struct's default public access
// without wrapping or copying them. The linear structs also hand out the kernel's table of
// marching cases through a static function, while some quadratic ones expose node-id tables. No
// struct adds data or overrides anything, so what a test calls or changes here is the kernel's
// own.
struct HexaAccess : KxHexahedronCellExtract {
  using KxHexahedronCellExtract::exitClass;
  using KxHexahedronCellExtract::initClass;
  using KxHexahedronCellExtract::initMarchingCase0;
  using KxHexahedronCellExtract::initMarchingCase13;
  // The pointer is not const and leads to the kernel's static table, so a write through it is seen
  // by later users of the kernel in the same process.
  static KxTabOfMarchingCase* table() { return s_tabOfMarchingCube; }
};

struct TetraAccess : KxTetrahedronCellExtract {
  using KxTetrahedronCellExtract::exitClass;
  using KxTetrahedronCellExtract::initClass;
  using KxTetrahedronCellExtract::initMarchingCase0;
  static KxTabOfMarchingCase* table() { return s_tabOfMarchingTetra; }
};

struct PyramidAccess : KxPyramidCellExtract {
  using KxPyramidCellExtract::exitClass;
  using KxPyramidCellExtract::initClass;
  using KxPyramidCellExtract::initMarchingCase0;
  static KxTabOfMarchingCase* table() { return s_tabOfMarchingPyramid; }
};

struct WedgeAccess : KxWedgeCellExtract {
  using KxWedgeCellExtract::exitClass;
  using KxWedgeCellExtract::initClass;
  using KxWedgeCellExtract::initMarchingCase0;
  static KxTabOfMarchingCase* table() { return s_tabOfMarchingWedge; }
};

// Test access to the class tables and set-up steps of the quadratic volume kernels.
#include "gridlux/KxHexahedron20CellExtract.h"
#include "gridlux/KxHexahedron21CellExtract.h"
#include "gridlux/KxHexahedron27CellExtract.h"
#include "gridlux/KxTetrahedron10CellExtract.h"
#include "gridlux/KxWedge15CellExtract.h"
#include "gridlux/KxWedge18CellExtract.h"

struct Hexa20Access : KxHexahedron20CellExtract {
  using KxHexahedron20CellExtract::exitClass;
  using KxHexahedron20CellExtract::initClass;
  using KxHexahedron20CellExtract::s_subTetrahedronNodeIds;
};

// Only the two names listed become public; any other protected member stays closed to tests until
// it gets a using line of its own.
struct Hexa21Access : KxHexahedron21CellExtract {
  using KxHexahedron21CellExtract::exitClass;
  using KxHexahedron21CellExtract::initClass;
};

struct Hexa27Access : KxHexahedron27CellExtract {
  using KxHexahedron27CellExtract::exitClass;
  using KxHexahedron27CellExtract::initClass;
  using KxHexahedron27CellExtract::s_subFacetNode;
  using KxHexahedron27CellExtract::s_subTetrahedronNodeIds;
};

struct Wedge18Access : KxWedge18CellExtract {
  using KxWedge18CellExtract::exitClass;
  using KxWedge18CellExtract::initClass;
  using KxWedge18CellExtract::s_linearNodesPerFacet;
  using KxWedge18CellExtract::s_subTetrahedronNodeIds;
  using KxWedge18CellExtract::s_subTrianglePerFacet;
};

struct Wedge15Access : KxWedge15CellExtract {
  using KxWedge15CellExtract::exitClass;
  using KxWedge15CellExtract::initClass;
};

struct Tetra10Access : KxTetrahedron10CellExtract {
  using KxTetrahedron10CellExtract::exitClass;
  using KxTetrahedron10CellExtract::initClass;
};
