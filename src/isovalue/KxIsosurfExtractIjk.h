// Isosurfaces of regular, rectilinear and curvilinear volume meshes through an unstructured view.
#pragma once

#include "framework/KxExtractor.h"
#include "gridlux/KiIsosurfExtractIjk.h"
#include "isovalue/KxIsosurfExtractUnstructured.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxDataSetIFromIjk.h"
#include "structured/KxMeshIjkViewKeeper.h"

// The inner unstructured extractor (serial or parallel, no tessellator) cuts the view; ijk sets and
// filters reach it through views that live for one call. Mesh is one of the three structured
// volume mesh interfaces, borrowed.
template <typename Mesh>
class KxIsosurfExtractStructured : public virtual KiIsosurfExtractIjk, public KxExtractor {
 public:
  KxIsosurfExtractStructured(const Mesh& mesh, bool parallel)
      : m_keeper(mesh), m_inner(m_keeper.getView(), parallel, nullptr) {}
  ~KxIsosurfExtractStructured() override = default;

  const KiSurfaceMeshUnstructured& extractIsosurf(double isovalue, const KiScalardSetIjk& scalarSet,
                                                  const KiCellFilterIjk* cellFilter) override {
    std::size_t ni, nj, nk;
    m_keeper.refresh(ni, nj, nk);
    const KxDataSetIFromIjk<double> set(scalarSet, ni, nj, nk);
    if (cellFilter == nullptr) return m_inner.extractIsosurf(isovalue, set, nullptr);
    const KxCellFilterIFromIjk filter(*cellFilter, ni, nj);
    return m_inner.extractIsosurf(isovalue, set, &filter);
  }
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override {
    std::size_t ni, nj, nk;
    readCounts(ni, nj, nk);
    return m_inner.extractScalarSet(KxDataSetIFromIjk<double>(scalarSet, ni, nj, nk));
  }
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override {
    std::size_t ni, nj, nk;
    readCounts(ni, nj, nk);
    return m_inner.extractVec3Set(KxDataSetIFromIjk<KbVec3<double>>(vec3Set, ni, nj, nk));
  }
  const KiSurfaceMeshUnstructured& getExtract() const override { return m_inner.getExtract(); }

  void setExtractorCallback(KiExtractorCallback* callback) override {
    KxExtractor::setExtractorCallback(callback);
    m_inner.setExtractorCallback(callback);
  }

 private:
  void readCounts(std::size_t& ni, std::size_t& nj, std::size_t& nk) const {
    const KiTopologyIjk& topology = m_keeper.getTopologyIjk();
    ni = topology.getNumCellsI();
    nj = topology.getNumCellsJ();
    nk = topology.getNumCellsK();
  }

  KxMeshIjkViewKeeper m_keeper;
  KxIsosurfExtractUnstructured m_inner;
};

class KxIsosurfExtractRegular : public KxIsosurfExtractStructured<KiVolumeMeshRegular> {
 public:
  using KxIsosurfExtractStructured::KxIsosurfExtractStructured;
};

class KxIsosurfExtractRectilinear : public KxIsosurfExtractStructured<KiVolumeMeshRectilinear> {
 public:
  using KxIsosurfExtractStructured::KxIsosurfExtractStructured;
};

class KxIsosurfExtractCurvilinear : public KxIsosurfExtractStructured<KiVolumeMeshCurvilinear> {
 public:
  using KxIsosurfExtractStructured::KxIsosurfExtractStructured;
};
