// Streamline extractors of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include <memory>
#include <vector>

#include "gridlux/KiStreamlineExtractUnstructuredIjk.h"
#include "probe/KxPointProbeVolumeUnstructuredIjk.h"
#include "probe/KxStreamlineExtractBase.h"
#include "probe/KxStreamlineExtractIjk.h"
#include "structured/KxBindingCheck.h"
#include "structured/KxVolumeMeshHexahedronIjk.h"

// `parallel` goes to the probe, whose octree build honours it.
class KxStreamlineExtractUnstructuredIjk
    : public KxStreamlineExtractOf<KiStreamlineExtractUnstructuredIjk,
                                   KxPointProbeVolumeUnstructuredIjk> {
 public:
  explicit KxStreamlineExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh,
                                              bool parallel = false);

  const Lines& extractStreamline(const KiVec3dSetIjk& vectors,
                                 const std::vector<KbVec3<double>>& seeds,
                                 const KiCellFilterIjk* cellFilter) override {
    return linesOf(vectors, seeds, cellFilter, KiDataSet::PER_CELL, "KiVec3dSetIjk");
  }
  const Lines& extractStreamline(const KiVec3dSetI& vectors,
                                 const std::vector<KbVec3<double>>& seeds,
                                 const KiCellFilterIjk* cellFilter) override {
    return linesOf(vectors, seeds, cellFilter, KiDataSet::PER_NODE, "KiVec3dSetI");
  }
  const ScalarSets& extractScalarSet(const KiScalardSetIjk& set) override { return scalars(set); }
  const ScalarSets& extractScalarSet(const KiScalardSetI& set) override { return scalars(set); }
  const Vec3Sets& extractVec3Set(const KiVec3dSetIjk& set) override { return vec3s(set); }
  const Vec3Sets& extractVec3Set(const KiVec3dSetI& set) override { return vec3s(set); }

 protected:
  // For the hexahedron-ijk kind, which sets mesh, record and probe itself.
  KxStreamlineExtractUnstructuredIjk() = default;
  double computeStepLength() override;
  // Writes "Extraction of streamlines with vectorset of type <type> must have a binding
  // <binding>" and throws KxExtractError unless set is bound as required.
  static void checkBinding(const KiDataSet& set, KiDataSet::DataBinding required,
                           const char* typeName);

  const KiVolumeMeshUnstructuredIjk* m_mesh = nullptr;

 private:
  template <typename VecSet>
  const Lines& linesOf(const VecSet& vectors, const std::vector<KbVec3<double>>& seeds,
                       const KiCellFilterIjk* cellFilter, KiDataSet::DataBinding required,
                       const char* typeName) {
    kxUpdateProbeView(m_changes, *m_probe);
    checkBinding(vectors, required, typeName);
    return extractLines(vectors, seeds, cellFilter);
  }
  template <typename Set>
  const ScalarSets& scalars(const Set& set) {
    checkBindingOf(set);
    return computeScalarSets(set);
  }
  template <typename Set>
  const Vec3Sets& vec3s(const Set& set) {
    checkBindingOf(set);
    return computeVec3Sets(set);
  }
};

// Its cells are measured on an owned unstructured-ijk adaptor; its probe works on the
// application's mesh.
class KxStreamlineExtractHexahedronIjk : public KxStreamlineExtractUnstructuredIjk {
 public:
  explicit KxStreamlineExtractHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                            bool parallel = false);

 private:
  std::unique_ptr<KxVolumeMeshHexahedronIjk> m_adaptor;
};
