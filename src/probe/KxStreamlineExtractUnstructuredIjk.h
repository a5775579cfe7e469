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

class KxStreamlineExtractUnstructuredIjk
    : public virtual KiStreamlineExtractUnstructuredIjk,
      public KxStreamlineExtractBase<KxPointProbeVolumeUnstructuredIjk> {
 public:
  using Lines = KiStreamlineExtractUnstructuredIjk::Lines;
  using ScalarSets = KiStreamlineExtractUnstructuredIjk::ScalarSets;
  using Vec3Sets = KiStreamlineExtractUnstructuredIjk::Vec3Sets;

  explicit KxStreamlineExtractUnstructuredIjk(const KiVolumeMeshUnstructuredIjk& mesh);

  const Lines& extractStreamline(const KiVec3dSetIjk& vectors,
                                 const std::vector<KbVec3<double>>& seeds,
                                 const KiCellFilterIjk* cellFilter) override {
    kxUpdateProbeView(m_changes, *m_probe);
    checkBinding(vectors, KiDataSet::PER_CELL, "KiVec3dSetIjk");
    return extractLines(vectors, seeds, cellFilter);
  }
  const Lines& extractStreamline(const KiVec3dSetI& vectors,
                                 const std::vector<KbVec3<double>>& seeds,
                                 const KiCellFilterIjk* cellFilter) override {
    kxUpdateProbeView(m_changes, *m_probe);
    checkBinding(vectors, KiDataSet::PER_NODE, "KiVec3dSetI");
    return extractLines(vectors, seeds, cellFilter);
  }
  const ScalarSets& extractScalarSet(const KiScalardSetIjk& set) override {
    checkBindingOf(set);
    return computeScalarSets(set);
  }
  const ScalarSets& extractScalarSet(const KiScalardSetI& set) override {
    checkBindingOf(set);
    return computeScalarSets(set);
  }
  const Vec3Sets& extractVec3Set(const KiVec3dSetIjk& set) override {
    checkBindingOf(set);
    return computeVec3Sets(set);
  }
  const Vec3Sets& extractVec3Set(const KiVec3dSetI& set) override {
    checkBindingOf(set);
    return computeVec3Sets(set);
  }
  const Lines& getExtract() const override { return getExtractLines(); }

 protected:
  // For the hexahedron-ijk kind, which sets mesh, record and probe itself.
  KxStreamlineExtractUnstructuredIjk() = default;
  double computeStepLength() override;
  // Writes "Extraction of streamlines with vectorset of type <type> must have a binding
  // <binding>" and throws KxExtractError unless set is bound as required.
  static void checkBinding(const KiDataSet& set, KiDataSet::DataBinding required,
                           const char* typeName);

  const KiVolumeMeshUnstructuredIjk* m_mesh = nullptr;
};

// Its cells are measured on an owned unstructured-ijk adaptor; its probe works on the
// application's mesh.
class KxStreamlineExtractHexahedronIjk : public KxStreamlineExtractUnstructuredIjk {
 public:
  explicit KxStreamlineExtractHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh);

 private:
  std::unique_ptr<KxVolumeMeshHexahedronIjk> m_adaptor;
};
