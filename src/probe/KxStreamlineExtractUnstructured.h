// Streamline extractors of unstructured volume and surface meshes.
#pragma once

#include <vector>

#include "gridlux/KiStreamlineExtractUnstructured.h"
#include "probe/KxPointProbeUnstructured.h"
#include "probe/KxStreamlineExtractBase.h"

// Both kinds: the step is the relative size of the current cell times the factor.
class KxStreamlineExtractUnstructured
    : public KxStreamlineExtractOf<KiStreamlineExtractUnstructured, KxPointProbeUnstructured> {
 public:
  explicit KxStreamlineExtractUnstructured(const KiMeshUnstructuredI& mesh);

  const Lines& extractStreamline(const KiVec3dSetI& vectors,
                                 const std::vector<KbVec3<double>>& seeds,
                                 const KiCellFilterI* cellFilter) override {
    return extractLines(vectors, seeds, cellFilter);
  }
  const ScalarSets& extractScalarSet(const KiScalardSetI& set) override {
    return computeScalarSets(set);
  }
  const Vec3Sets& extractVec3Set(const KiVec3dSetI& set) override { return computeVec3Sets(set); }

 protected:
  double computeStepLength() override;

  const KiMeshUnstructuredI& m_mesh;
};

class KxStreamlineExtractUnstructuredVolume : public KxStreamlineExtractUnstructured {
 public:
  // Without `parallel`, the octree builds its probe starts run on the calling thread.
  explicit KxStreamlineExtractUnstructuredVolume(const KiVolumeMeshUnstructured& mesh,
                                                 bool parallel = true);
};

// Its probe searches cells one by one, meeting a faulty cell only when it gets there.
class KxStreamlineExtractUnstructuredSurface : public KxStreamlineExtractUnstructured {
 public:
  explicit KxStreamlineExtractUnstructuredSurface(const KiSurfaceMeshUnstructured& mesh);

 protected:
  void checkChangedMesh() override;
};
