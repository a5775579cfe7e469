// Binding checks of the extractors of unstructured-ijk and hexahedron-ijk meshes.
#pragma once

#include <iostream>

#include "gridlux/KiDataSet.h"
#include "gridlux/KxExtractError.h"

// Writes "Extraction of dataset of type <typeName> must have a binding <bindingName>" and a line
// end to standard output and throws KxExtractError when set is not bound as required.
inline void checkBinding(const KiDataSet& set, KiDataSet::DataBinding required,
                         const char* typeName) {
  if (set.getBinding() == required) return;
  std::cout << "Extraction of dataset of type " << typeName << " must have a binding "
            << (required == KiDataSet::PER_CELL ? "PER_CELL" : "PER_NODE") << std::endl;
  throw KxExtractError();
}

// The four checks, by the type of the set.
inline void checkBindingOf(const KiScalardSetIjk& set) {
  checkBinding(set, KiDataSet::PER_CELL, "KiScalardSetIjk");
}
inline void checkBindingOf(const KiVec3dSetIjk& set) {
  checkBinding(set, KiDataSet::PER_CELL, "KiVec3dSetIjk");
}
inline void checkBindingOf(const KiScalardSetI& set) {
  checkBinding(set, KiDataSet::PER_NODE, "KiScalardSetI");
}
inline void checkBindingOf(const KiVec3dSetI& set) {
  checkBinding(set, KiDataSet::PER_NODE, "KiVec3dSetI");
}
