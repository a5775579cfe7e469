// Marching table of the wedge kernel: its construction, release and lookup.
#include "cells/KxMarchingTableOwner.h"
#include "cells/KxMarchingTables.h"
#include "gridlux/KxWedgeCellExtract.h"

// Owns the static table that maps a wedge's node flags to the edges its isosurface crosses.
// initClass hands the table and ten building steps to KxMarchingTableOwner, exitClass releases it,
// and getIsosurfTopology reads it, so lookups belong between the two calls. The flag s_isInit is
// shared with the other part of the class.
KxTabOfMarchingCase* KxWedgeCellExtract::s_tabOfMarchingWedge = nullptr;

bool KxWedgeCellExtract::initClass() {
  static constexpr KxMarchingTableOwner::Step kSteps[] = {
      initMarchingCase0, initMarchingCase1, initMarchingCase2, initMarchingCase3,
      initMarchingCase4, initMarchingCase5, initMarchingCase6, initMarchingCase7,
      initMarchingCase8, initMarchingCase9};
  // Six nodes, each in or out, make 2^6 = 64 cases. The steps take no arguments and reach the
  // table through the static pointer, so it has to be set before they run.
  return KxMarchingTableOwner::init(s_isInit, s_tabOfMarchingWedge, 64, kSteps);
}

void KxWedgeCellExtract::exitClass() {
  KxMarchingTableOwner::release(s_isInit, s_tabOfMarchingWedge);
}

// The ten steps differ just in the family number they pass on.
void KxWedgeCellExtract::initMarchingCase0() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 0);
}
void KxWedgeCellExtract::initMarchingCase1() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 1);
}
void KxWedgeCellExtract::initMarchingCase2() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 2);
}
void KxWedgeCellExtract::initMarchingCase3() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 3);
}
void KxWedgeCellExtract::initMarchingCase4() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 4);
}
void KxWedgeCellExtract::initMarchingCase5() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 5);
}
void KxWedgeCellExtract::initMarchingCase6() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 6);
}
void KxWedgeCellExtract::initMarchingCase7() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 7);
}
void KxWedgeCellExtract::initMarchingCase8() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 8);
}
void KxWedgeCellExtract::initMarchingCase9() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingWedge, &KxMarchingTables::addWedgeFamily, 9);
}

void KxWedgeCellExtract::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  // The case id has one bit per node, so a wedge stays below 64: nodes 0 and 3 flagged give 1 + 8
  // = 9.
  KxMarchingTableOwner::appendTopology(s_tabOfMarchingWedge, caseId, edges);
}
