// Input stamp records: recording and the mesh change test.
#include "framework/KxInputTimeStamps.h"

void KxInputTimeStamps::update(const KiCellFilter* cellFilter) {
  topologyStamp = m_topology->getTimeStamp();
  geometryStamp = m_geometry->getTimeStamp();
  cellFilterStamp = stampOf(cellFilter);
  thirdInputStamp = getThirdInputTimeStamp();
}

// Stamps are compared for inequality, not order, and the record stays as update left it.
// thirdInputStamp is not compared, so a change in the third input alone gives false.
bool KxInputTimeStamps::isMeshChanged(const KiCellFilter* cellFilter) const {
  const std::size_t filterStamp = stampOf(cellFilter);
  if (m_topology->getTimeStamp() != topologyStamp) return true;
  if (m_geometry->getTimeStamp() != geometryStamp) return true;
  return filterStamp != cellFilterStamp;
}
