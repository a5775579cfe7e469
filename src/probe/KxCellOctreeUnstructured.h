// Cell octree part shared by the meshes whose cells are explicit node lists over a KiGeometryI.
#pragma once

#include "gridlux/KiGeometry.h"
#include "gridlux/KiTopology.h"
#include "probe/KxCellOctree.h"

template <typename T>
class KxCellOctreeUnstructured : public virtual KxCellOctree<T> {
 public:
  ~KxCellOctreeUnstructured() override = default;

 protected:
  KxCellOctreeUnstructured(const KiTopology& topology, const KiGeometryI& geometry)
      : KxCellOctree<T>(&topology, &geometry), m_geometry(&geometry) {}

  const KiGeometryI* m_geometry;
};
