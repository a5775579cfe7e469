// What the point probes of surface meshes addressed by (i, j) share.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPointProbeIj.h"

// Holds the last answer: (i, j), the local coordinates (u, v) of the probes that locate by
// arithmetic, and the weights (4 zeros at first).
class KxPointProbeIj : public virtual KiPointProbeIj {
 public:
  using CellFilter = KiCellFilterIj;

  ~KxPointProbeIj() override;

  // Ignores the hint: probe.
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j,
                     const KiCellFilterIj* cellFilter = nullptr) override;

  bool isFound() const override;
  void getCellId(std::size_t& i, std::size_t& j) const override;
  void getWeights(std::vector<double>& weights) const override;

  // i + j ni of the last answer with the mesh's current ni; UNDEFINED_ID when nothing was found.
  virtual std::size_t getCellIndex() const;
  // probeFromCell with the index split by the current counts; UNDEFINED_ID, an index at or above
  // the cell count, or a mesh without cells give no hint.
  virtual bool probeFromCellIndex(const KbVec3<double>& point, std::size_t index,
                                  const KiCellFilterIj* cellFilter);
  virtual const KiMeshIj* getMesh() const = 0;

  // Bilinear weights of (u, v) in the corner order of the quadrangle kernel.
  static void setBilinearWeights(double u, double v, std::vector<double>& weights);

 protected:
  KxPointProbeIj();

  // std::length_error when the mesh's counts overflow size_t; called before anything changes.
  void checkCounts() const;
  bool setNotFound();
  // Stores a cell located by arithmetic unless it is dead or refused.
  bool setFound(std::size_t i, std::size_t j, double u, double v, const KiCellFilterIj* filter);

  std::size_t m_i, m_j;
  double m_u, m_v;
  std::vector<double> m_weights;
};
