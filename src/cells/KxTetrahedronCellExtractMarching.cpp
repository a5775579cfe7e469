// Marching table of the tetrahedron kernel: its construction, release and lookup.
#include "cells/KxMarchingTableOwner.h"
#include "cells/KxMarchingTables.h"
#include "gridlux/KxTetrahedronCellExtract.h"

// Sets up, releases and queries the marching table of the linear tetrahedron. initClass and
// exitClass hand the shared s_isInit and table pointer to KxMarchingTableOwner, and
// getIsosurfTopology reads cut edges from the same table. The initMarchingCase steps add to that
// table, so it must exist before they run.
KxTabOfMarchingCase* KxTetrahedronCellExtract::s_tabOfMarchingTetra = nullptr;

bool KxTetrahedronCellExtract::initClass() {
  static constexpr KxMarchingTableOwner::Step kSteps[] = {initMarchingCase0, initMarchingCase1,
                                                          initMarchingCase2};
  // Four nodes, each on one side of the isovalue or the other, give 2^4 = 16 case ids.
  return KxMarchingTableOwner::init(s_isInit, s_tabOfMarchingTetra, 16, kSteps);
}

void KxTetrahedronCellExtract::exitClass() {
  KxMarchingTableOwner::release(s_isInit, s_tabOfMarchingTetra);
}

void KxTetrahedronCellExtract::initMarchingCase0() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingTetra, &KxMarchingTables::addTetraFamily, 0);
}
void KxTetrahedronCellExtract::initMarchingCase1() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingTetra, &KxMarchingTables::addTetraFamily, 1);
}
void KxTetrahedronCellExtract::initMarchingCase2() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingTetra, &KxMarchingTables::addTetraFamily, 2);
}

void KxTetrahedronCellExtract::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  KxMarchingTableOwner::appendTopology(s_tabOfMarchingTetra, caseId, edges);
}
