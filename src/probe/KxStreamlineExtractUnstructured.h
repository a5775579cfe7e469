// Streamline extractors of unstructured volume and surface meshes.
#pragma once

#include <vector>

#include "gridlux/KiPointProbeValues.h"
#include "gridlux/KiStreamlineExtractUnstructured.h"
#include "probe/KxPointProbeUnstructured.h"
#include "probe/KxStreamlineExtractBase.h"

template <>
struct KxStreamlineProbeTraits<KxPointProbeUnstructured> {
  using CellFilter = KiCellFilterI;
  static bool locate(KxPointProbeUnstructured& probe, const KbVec3<double>& point,
                     const KiCellFilterI* filter) {
    return probe.probe(point, filter);
  }
  static std::size_t cellId(const KxPointProbeUnstructured& probe) { return probe.getCellId(); }
  static bool relocate(KxPointProbeUnstructured& probe, const KbVec3<double>& point,
                       std::size_t id) {
    return probe.probeFromCell(point, id, nullptr);
  }
  static KbVec3<double> vec3(const KxPointProbeUnstructured& probe, const KiVec3dSetI& set) {
    return interpolateVec3(static_cast<const KiPointProbeUnstructured&>(probe), set);
  }
  static double scalar(const KxPointProbeUnstructured& probe, const KiScalardSetI& set) {
    return interpolateScalar(static_cast<const KiPointProbeUnstructured&>(probe), set);
  }
};

// Both kinds: the step is the relative size of the current cell times the factor.
class KxStreamlineExtractUnstructured : public virtual KiStreamlineExtractUnstructured,
                                        public KxStreamlineExtractBase<KxPointProbeUnstructured> {
 public:
  using Lines = KiStreamlineExtractUnstructured::Lines;
  using ScalarSets = KiStreamlineExtractUnstructured::ScalarSets;
  using Vec3Sets = KiStreamlineExtractUnstructured::Vec3Sets;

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
  const Lines& getExtract() const override { return getExtractLines(); }

 protected:
  double computeStepLength() override;

  const KiMeshUnstructuredI& m_mesh;
};

class KxStreamlineExtractUnstructuredVolume : public KxStreamlineExtractUnstructured {
 public:
  explicit KxStreamlineExtractUnstructuredVolume(const KiVolumeMeshUnstructured& mesh);
};

// Its probe searches cells one by one, meeting a faulty cell only when it gets there.
class KxStreamlineExtractUnstructuredSurface : public KxStreamlineExtractUnstructured {
 public:
  explicit KxStreamlineExtractUnstructuredSurface(const KiSurfaceMeshUnstructured& mesh);

 protected:
  void checkChangedMesh() override;
};
