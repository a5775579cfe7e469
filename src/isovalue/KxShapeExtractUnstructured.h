// Base of the extractors that cut an unstructured mesh at the level 0 of a shape functor.
#pragma once

#include "framework/KxShapeFunctorValues.h"
#include "gridlux/KiMesh.h"

// Holds the per-node functor values record of the mesh (borrowed), whose topology and geometry
// are those the mesh returns at construction.
class KxShapeExtractUnstructured {
 public:
  KxShapeExtractUnstructured(const KxShapeExtractUnstructured&) = delete;
  KxShapeExtractUnstructured& operator=(const KxShapeExtractUnstructured&) = delete;

  const KxShapeFunctorValues& getFunctorValues() const { return m_functorValues; }

 protected:
  explicit KxShapeExtractUnstructured(const KiMeshUnstructuredI& mesh) : m_functorValues(mesh) {}
  ~KxShapeExtractUnstructured() = default;

  KxShapeFunctorValues m_functorValues;
};
