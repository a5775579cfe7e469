// Marching table of the hexahedron kernel: its construction, release and lookup.
#include "cells/KxMarchingTables.h"
#include "cells/KxTabOfMarchingCase.h"
#include "gridlux/KxHexahedronCellExtract.h"

KxTabOfMarchingCase* KxHexahedronCellExtract::s_tabOfMarchingCube = nullptr;

bool KxHexahedronCellExtract::initClass() {
  if (s_isInit) return s_isInit;
  // A table left by a cleared flag is replaced, not leaked.
  if (s_tabOfMarchingCube) exitClass();
  s_tabOfMarchingCube = new KxTabOfMarchingCase(256);
  initMarchingCase0();
  initMarchingCase1();
  initMarchingCase2();
  initMarchingCase3();
  initMarchingCase4();
  initMarchingCase5();
  initMarchingCase6();
  initMarchingCase7();
  initMarchingCase8();
  initMarchingCase9();
  initMarchingCase10();
  initMarchingCase11();
  initMarchingCase12();
  initMarchingCase13();
  initMarchingCase14();
  s_isInit = true;
  return true;
}

void KxHexahedronCellExtract::exitClass() {
  if (s_tabOfMarchingCube) {
    // The cases were made for this table alone, so they go with it.
    s_tabOfMarchingCube->deleteCases();
    delete s_tabOfMarchingCube;
  }
  s_tabOfMarchingCube = nullptr;
  s_isInit = false;
}

void KxHexahedronCellExtract::initMarchingCase0() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 0);
}
void KxHexahedronCellExtract::initMarchingCase1() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 1);
}
void KxHexahedronCellExtract::initMarchingCase2() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 2);
}
void KxHexahedronCellExtract::initMarchingCase3() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 3);
}
void KxHexahedronCellExtract::initMarchingCase4() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 4);
}
void KxHexahedronCellExtract::initMarchingCase5() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 5);
}
void KxHexahedronCellExtract::initMarchingCase6() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 6);
}
void KxHexahedronCellExtract::initMarchingCase7() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 7);
}
void KxHexahedronCellExtract::initMarchingCase8() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 8);
}
void KxHexahedronCellExtract::initMarchingCase9() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 9);
}
void KxHexahedronCellExtract::initMarchingCase10() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 10);
}
void KxHexahedronCellExtract::initMarchingCase11() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 11);
}
void KxHexahedronCellExtract::initMarchingCase12() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 12);
}
void KxHexahedronCellExtract::initMarchingCase13() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 13);
}
void KxHexahedronCellExtract::initMarchingCase14() {
  if (s_tabOfMarchingCube) KxMarchingTables::addHexaFamily(*s_tabOfMarchingCube, 14);
}

void KxHexahedronCellExtract::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  // Released by exitClass: no polygons rather than a null dereference.
  if (!s_tabOfMarchingCube) return;
  s_tabOfMarchingCube->appendIsosurfTopology(caseId, edges);
}
