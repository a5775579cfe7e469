// Marching table of the tetrahedron kernel: its construction, release and lookup.
#include "cells/KxMarchingTables.h"
#include "cells/KxTabOfMarchingCase.h"
#include "gridlux/KxTetrahedronCellExtract.h"

KxTabOfMarchingCase* KxTetrahedronCellExtract::s_tabOfMarchingTetra = nullptr;

bool KxTetrahedronCellExtract::initClass() {
  if (s_isInit) return s_isInit;
  // A table left by a cleared flag is replaced, not leaked.
  if (s_tabOfMarchingTetra) exitClass();
  s_tabOfMarchingTetra = new KxTabOfMarchingCase(16);
  initMarchingCase0();
  initMarchingCase1();
  initMarchingCase2();
  s_isInit = true;
  return true;
}

void KxTetrahedronCellExtract::exitClass() {
  if (s_tabOfMarchingTetra) {
    // The cases were made for this table alone, so they go with it.
    s_tabOfMarchingTetra->deleteCases();
    delete s_tabOfMarchingTetra;
  }
  s_tabOfMarchingTetra = nullptr;
  s_isInit = false;
}

void KxTetrahedronCellExtract::initMarchingCase0() {
  if (s_tabOfMarchingTetra) KxMarchingTables::addTetraFamily(*s_tabOfMarchingTetra, 0);
}
void KxTetrahedronCellExtract::initMarchingCase1() {
  if (s_tabOfMarchingTetra) KxMarchingTables::addTetraFamily(*s_tabOfMarchingTetra, 1);
}
void KxTetrahedronCellExtract::initMarchingCase2() {
  if (s_tabOfMarchingTetra) KxMarchingTables::addTetraFamily(*s_tabOfMarchingTetra, 2);
}

void KxTetrahedronCellExtract::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  if (caseId >= 16) return;
  // Released by exitClass: no polygons rather than a null dereference.
  if (!s_tabOfMarchingTetra) return;
  s_tabOfMarchingTetra->appendIsosurfTopology(caseId, edges);
}
