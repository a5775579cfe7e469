// The polyhedral-to-linear converter behind KiPolyhedralToMixVolumeExtract.
#pragma once

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KiPolyhedralToMixVolumeExtract.h"
#include "surface/KxTessellatedVolumeExtractTool.h"

// Converts into a staging cell set and geometry and moves them into the result only once every
// cell went through, so a faulty cell or an application exception leaves the previous result,
// its data sets and the record untouched. A conversion calls no callback; a data-set refill is
// announced once its values are computed.
class KxTessellatedVolumeExtract : public KiPolyhedralToMixVolumeExtract, public KxExtractor {
 public:
  // mesh is borrowed and must outlive the converter.
  explicit KxTessellatedVolumeExtract(const KiVolumeMeshUnstructured& mesh);
  ~KxTessellatedVolumeExtract() override = default;

  const KeVolumeMeshUnstructured& extractMixVolume(const KiCellFilterI* cellFilter) override;
  const KeXtractedScalarSetI<double>& extractScalarSet(const KiScalardSetI& dataSet) override;
  const KeXtractedVec3SetI<KbVec3<double>>& extractVec3Set(const KiVec3dSetI& dataSet) override;
  const KeVolumeMeshUnstructured& getExtract() const override { return m_result; }

  // The worker, for tests that read its parent list and new-node sources.
  const KxTessellatedVolumeExtractTool& getTool() const { return m_tool; }

 private:
  // Refills result from input unless it holds this result's values of input.
  template <typename T, typename Set>
  const Set& mapOntoResult(Set& result, const KiDataSetI<T>& input);

  const KiVolumeMeshUnstructured& m_mesh;
  KxTessellatedVolumeExtractTool m_tool;
  KeVolumeMeshUnstructured m_result;
  KxChangeTracker m_changes;
};
