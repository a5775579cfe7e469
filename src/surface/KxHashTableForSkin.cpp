// Sizing and merging of the skin's face tables.
#include "surface/KxHashTableForSkin.h"

#include <cmath>

std::size_t KxHashTableForSkin::getExpectedFaces(std::size_t numCells) {
  return static_cast<std::size_t>(10.0 * std::pow(static_cast<double>(numCells), 2.0 / 3.0));
}

void KxHashTableForSkin::merge(const KxHashTableForSkin& other) {
  for (const KxSkinFace& face : other) addOrErase(face);
}
