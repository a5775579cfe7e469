// Marching table of the hexahedron kernel: its construction, release and lookup.
#include "cells/KxMarchingTableOwner.h"
#include "cells/KxMarchingTables.h"
#include "gridlux/KxHexahedronCellExtract.h"

// Keeps one marching table for hexahedra in static state, so it is shared by the whole class
// instead of being held per cell. initClass hands the init flag, the table pointer and the fill
// steps to KxMarchingTableOwner, and exitClass hands over the same flag and pointer for release.
// The steps take no argument and reach the table through the static pointer, so they act on
// whatever it points to when they run. Lookups by case id read through that pointer too, so what
// they find depends on initClass having run and exitClass not yet.
KxTabOfMarchingCase* KxHexahedronCellExtract::s_tabOfMarchingCube = nullptr;

bool KxHexahedronCellExtract::initClass() {
  // A further step needs both its function and an entry here, because init learns of the steps
  // through this array alone.
  static constexpr KxMarchingTableOwner::Step kSteps[] = {
      initMarchingCase0,  initMarchingCase1,  initMarchingCase2,  initMarchingCase3,
      initMarchingCase4,  initMarchingCase5,  initMarchingCase6,  initMarchingCase7,
      initMarchingCase8,  initMarchingCase9,  initMarchingCase10, initMarchingCase11,
      initMarchingCase12, initMarchingCase13, initMarchingCase14};
  // 256 is 2 to the power 8: one case id for each flagged/unflagged pattern of the eight nodes.
  return KxMarchingTableOwner::init(s_isInit, s_tabOfMarchingCube, 256, kSteps);
}

void KxHexahedronCellExtract::exitClass() {
  KxMarchingTableOwner::release(s_isInit, s_tabOfMarchingCube);
}

void KxHexahedronCellExtract::initMarchingCase0() {
  // The step functions differ only in this last argument. Repeating or skipping a number would
  // request a family twice or not at all.
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 0);
}
void KxHexahedronCellExtract::initMarchingCase1() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 1);
}
void KxHexahedronCellExtract::initMarchingCase2() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 2);
}
void KxHexahedronCellExtract::initMarchingCase3() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 3);
}
void KxHexahedronCellExtract::initMarchingCase4() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 4);
}
void KxHexahedronCellExtract::initMarchingCase5() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 5);
}
void KxHexahedronCellExtract::initMarchingCase6() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 6);
}
void KxHexahedronCellExtract::initMarchingCase7() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 7);
}
void KxHexahedronCellExtract::initMarchingCase8() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 8);
}
void KxHexahedronCellExtract::initMarchingCase9() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 9);
}
void KxHexahedronCellExtract::initMarchingCase10() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 10);
}
void KxHexahedronCellExtract::initMarchingCase11() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 11);
}
void KxHexahedronCellExtract::initMarchingCase12() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 12);
}
void KxHexahedronCellExtract::initMarchingCase13() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 13);
}
void KxHexahedronCellExtract::initMarchingCase14() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingCube, &KxMarchingTables::addHexaFamily, 14);
}

void KxHexahedronCellExtract::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  // An unsigned char ends at 255, so no id can run past the 256 ids given to init.
  KxMarchingTableOwner::appendTopology(s_tabOfMarchingCube, caseId, edges);
}
