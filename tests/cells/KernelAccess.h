// Test access to the protected class data and set-up steps of the linear volume kernels.
#pragma once

#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxTetrahedronCellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

struct HexaAccess : KxHexahedronCellExtract {
  using KxHexahedronCellExtract::exitClass;
  using KxHexahedronCellExtract::initClass;
  using KxHexahedronCellExtract::initMarchingCase0;
  using KxHexahedronCellExtract::initMarchingCase13;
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
