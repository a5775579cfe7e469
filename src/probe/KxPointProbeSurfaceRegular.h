// Point probe of regular surface meshes: the cell follows from the coordinates by arithmetic.
#pragma once

#include <cstddef>

#include "probe/KxPointProbeIj.h"

// The normal axis is the axis of the box's smallest extent (the lower axis on ties), chosen at
// construction; i and j run along the two others in increasing order. Only points exactly in the
// plane are on the surface. Hints are ignored.
class KxPointProbeSurfaceRegular : public KxPointProbeIj {
 public:
  explicit KxPointProbeSurfaceRegular(const KiSurfaceMeshRegular& mesh);
  ~KxPointProbeSurfaceRegular() override;

  bool probe(const KbVec3<double>& point, const KiCellFilterIj* cellFilter = nullptr) override;
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j,
                     const KiCellFilterIj* cellFilter = nullptr) override;
  const KiMeshIj* getMesh() const override;

  std::size_t getIAxis() const { return m_iAxis; }
  std::size_t getJAxis() const { return m_jAxis; }
  std::size_t getNormalAxis() const { return m_normalAxis; }

 private:
  const KiSurfaceMeshRegular* m_mesh;
  std::size_t m_iAxis, m_jAxis, m_normalAxis;
};
