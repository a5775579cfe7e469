// What the point probes of volume meshes addressed by (i, j, k) share.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiPointProbeIjk.h"

class KxTriplet;

// Holds the last answer: (i, j, k), the local coordinates (u, v, w) of the probes that locate by
// arithmetic, and the weights (8 zeros at first). The internal operations serve the extractors
// that probe along grids and paths.
class KxPointProbeIjk : public virtual KiPointProbeIjk {
 public:
  using CellFilter = KiCellFilterIjk;

  ~KxPointProbeIjk() override;

  // Ignores the hint: probe.
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override;

  bool isFound() const override;
  void getCellId(std::size_t& i, std::size_t& j, std::size_t& k) const override;
  void getWeights(std::vector<double>& weights) const override;
  // The weights of the last answer, without copy.
  const std::vector<double>& getWeightsRef() const { return m_weights; }

  // i + j ni + k ni nj of the last answer with the mesh's current counts; UNDEFINED_ID when
  // nothing was found.
  virtual std::size_t getCellIndex() const;
  // (i, j, k) of an index by the mesh's current counts; false (nothing written) for UNDEFINED_ID,
  // an index at or above the cell count, or a mesh without cells.
  bool splitCellIndex(std::size_t index, std::size_t& i, std::size_t& j, std::size_t& k) const;
  // probeFromCell with the index split by splitCellIndex; an index it refuses gives no hint.
  virtual bool probeFromCellIndex(const KbVec3<double>& point, std::size_t index,
                                  const KiCellFilterIjk* cellFilter);
  // Brings shared views up to date with the mesh's counts; nothing here.
  virtual void update();
  // The probed mesh.
  virtual const KiMeshIjk* getMesh() const = 0;

  // Trilinear weights of (u, v, w) in the corner order of the hexahedron kernel.
  static void setTrilinearWeights(double u, double v, double w, std::vector<double>& weights);

 protected:
  KxPointProbeIjk();

  // std::length_error when the mesh's counts overflow size_t; called before anything changes.
  void checkCounts() const;
  // Forgets the answer; returns false.
  bool setNotFound();
  // Whether (i, j, k) names a cell of the mesh's current counts.
  bool isInsideCounts(std::size_t i, std::size_t j, std::size_t k) const;
  // Takes (i, j, k) as the hinted cell to test first when the point is finite, (i, j, k) names a
  // cell of the mesh's current counts and the filter accepts it; returns whether it did.
  bool takeHint(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                const KiCellFilterIjk* cellFilter);
  // After checking the counts: the hinted cell when takeHint takes it and holds() (which fills the
  // weights) says it holds the point, else probe's answer.
  template <typename Holds>
  bool probeHinted(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                   const KiCellFilterIjk* cellFilter, const Holds& holds) {
    checkCounts();
    if (takeHint(point, i, j, k, cellFilter) && holds()) return true;
    return probe(point, cellFilter);
  }
  // Takes a cell search's answer (UNDEFINED_ID components when it found nothing) as the answer;
  // returns whether a cell was found.
  bool setFoundCell(const KxTriplet& cell);
  // Takes the cell (i, j, k) located by arithmetic, with local coordinates (u, v, w) and their
  // trilinear weights, unless the topology marks it dead or the filter rejects it; returns
  // whether it did.
  bool setLocatedCell(const KiTopologyIjk& topology, std::size_t i, std::size_t j, std::size_t k,
                      double u, double v, double w, const KiCellFilterIjk* cellFilter);

  std::size_t m_i, m_j, m_k;
  double m_u, m_v, m_w;
  std::vector<double> m_weights;
};
