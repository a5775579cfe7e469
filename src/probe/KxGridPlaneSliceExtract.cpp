// Grid-plane slice extractors and their factories.
#include "probe/KxGridPlaneSliceExtractLeaves.h"

KxGridPlaneSliceExtractUnstructured::KxGridPlaneSliceExtractUnstructured(
    const KiVolumeMeshUnstructured& mesh, bool parallel)
    : KxGridPlaneSliceExtract(mesh.getTopology(), mesh.getGeometry(), parallel), m_mesh(&mesh) {
  setProbe(createProbe());
}

KxPointProbeVolumeUnstructured* KxGridPlaneSliceExtractUnstructured::createProbe() const {
  return new KxPointProbeVolumeUnstructured(*m_mesh, m_parallel);
}

const KeXSurfaceMeshCurvilinear& KxGridPlaneSliceExtractUnstructured::extractGridPlaneSlice(
    const KbVec3<double>& normal, double distance, double step, const KiCellFilterI* cellFilter) {
  return extractSlice(normal, distance, step, cellFilter);
}

const KeXDataSetIj<double>& KxGridPlaneSliceExtractUnstructured::extractScalarSet(
    const KiScalardSetI& dataSet) {
  return extractSet(*m_result.addScalarSet(dataSet.getName(), KiDataSet::PER_NODE), dataSet);
}

const KeXDataSetIj<KbVec3<double>>& KxGridPlaneSliceExtractUnstructured::extractVec3Set(
    const KiVec3dSetI& dataSet) {
  return extractSet(*m_result.addVec3Set(dataSet.getName(), KiDataSet::PER_NODE), dataSet);
}

KiGridPlaneSliceExtractUnstructured* KiGridPlaneSliceExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractUnstructured(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRegular& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractRegular(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshRectilinear& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractRectilinear(mesh, parallel);
}

KiGridPlaneSliceExtractIjk* KiGridPlaneSliceExtractIjk::getNewInstance(
    const KiVolumeMeshCurvilinear& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractCurvilinear(mesh, parallel);
}

KiGridPlaneSliceExtractUnstructuredIjk* KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshUnstructuredIjk& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractUnstructuredIjk(mesh, parallel);
}

KiGridPlaneSliceExtractUnstructuredIjk* KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel) {
  return new KxGridPlaneSliceExtractHexahedronIjk(mesh, parallel);
}
