// A hexahedron-ijk mesh seen as an unstructured-ijk mesh.
#pragma once

#include "gridlux/KiGeometry.h"
#include "gridlux/KiMesh.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

// Keeps the geometry and topology the mesh returned at construction (borrowed, never asked
// again); getTopology is an embedded KxHexahedronTopologyExplicitIjk whose getCell refills a cell
// object per thread. getNewClone and the dump are the interface's defaults.
class KxVolumeMeshHexahedronIjk : public KiVolumeMeshUnstructuredIjk {
 public:
  explicit KxVolumeMeshHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh)
      : m_geometry(&static_cast<const KiMeshUnstructured&>(mesh).getGeometry()),
        m_topology(mesh.getTopology()) {}
  KxVolumeMeshHexahedronIjk(const KxVolumeMeshHexahedronIjk&) = delete;
  KxVolumeMeshHexahedronIjk& operator=(const KxVolumeMeshHexahedronIjk&) = delete;
  ~KxVolumeMeshHexahedronIjk() override = default;

  const KiGeometryI& getGeometry() const override { return *m_geometry; }
  const KxHexahedronTopologyExplicitIjk& getTopology() const override { return m_topology; }

 private:
  const KiGeometryI* m_geometry;
  KxHexahedronTopologyExplicitIjk m_topology;
};
