// Point probe of regular surface meshes: the cell follows from the coordinates by arithmetic.
#pragma once

#include <cstddef>

#include "probe/KxPointProbeIj.h"
#include "probe/KxPointProbeOf.h"

// The normal axis is the axis of the box's smallest extent (the lower axis on ties), chosen at
// construction; i and j run along the two others in increasing order. Only points exactly in the
// plane are on the surface. Hints are ignored. Nothing runs in parallel: `parallel` is kept only.
class KxPointProbeSurfaceRegular : public KxPointProbeOf<KxPointProbeIj, KiSurfaceMeshRegular> {
 public:
  explicit KxPointProbeSurfaceRegular(const KiSurfaceMeshRegular& mesh, bool parallel = false);

  std::size_t getIAxis() const { return m_iAxis; }
  std::size_t getJAxis() const { return m_jAxis; }
  std::size_t getNormalAxis() const { return m_normalAxis; }

 protected:
  bool locate(const KbVec3<double>& point, const KiCellFilterIj* cellFilter) override;

 private:
  std::size_t m_iAxis, m_jAxis, m_normalAxis;
};
