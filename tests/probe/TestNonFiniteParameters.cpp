// NaN and infinite parameters of the grid-plane slices, streamlines and point probes: the bad
// request gives the documented result and leaves nothing behind, so the next valid request gives
// what a fresh extractor gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../framework/ParameterRecovery.h"
#include "BlockMesh.h"
#include "UnitCubeMesh.h"

namespace test_non_finite_parameters {

namespace {

using V = KbVec3d;
using recovery::Fingerprint;
using recovery::Outcome;
using recovery::Params;
using recovery::Run;
using recovery::Subject;

V vec(const Params& p, std::size_t first) { return V(p[first], p[first + 1], p[first + 2]); }

template <typename X, typename Call>
Run runOf(X* extractor, Call call) {
  std::shared_ptr<X> owned(extractor);
  return [owned, call](const Params& p) { return call(*owned, p); };
}

// The grid's points and, as cells, its live cells by (i, j).
Fingerprint grid(const KeXSurfaceMeshCurvilinear& mesh) {
  Fingerprint f;
  const KiTopologyIj& topology = mesh.getTopology();
  for (std::size_t j = 0; j < topology.getNumCellsJ(); ++j)
    for (std::size_t i = 0; i < topology.getNumCellsI(); ++i)
      if (!topology.isDead(i, j)) f.cells.push_back({i, j});
  if (topology.getNumCellsI() == 0) return f;
  for (std::size_t j = 0; j <= topology.getNumCellsJ(); ++j)
    for (std::size_t i = 0; i <= topology.getNumCellsI(); ++i)
      f.coords.push_back(mesh.getGeometry().getCoord(i, j));
  return f;
}

// The plane's normal and distance: no live cell for a NaN (no grid node lies in a cell); the
// step: refused when not finite.
Outcome gridPlaneOutcome(std::size_t index, double value) {
  if (index == 4) return Outcome::InvalidArgument;
  return std::isnan(value) ? Outcome::Empty : Outcome::Unchecked;
}

TEST(NonFiniteParameters, GridPlaneSlicesRecover) {
  const auto tet = app::makeTetMesh(3);
  const app::BlockMesh cube(app::BlockMeshOptions::unitCube(3));
  const app::BlockMesh bentCube(app::BlockMeshOptions::unitCube(3, true));
  const auto& regular = cube.regular;
  const auto& curvilinear = bentCube.curvilinear;
  const auto& hexahedronIjk = cube.hexahedronIjk;
  const Params valid = {0.3, 0.5, 1.0, 0.8, 0.1};
  const std::vector<Subject> subjects = {
      {"unstructured",
       [&] {
         return runOf(KiGridPlaneSliceExtractUnstructured::getNewInstance(*tet),
                      [](KiGridPlaneSliceExtractUnstructured& x, const Params& p) {
                        return grid(x.extractGridPlaneSlice(vec(p, 0), p[3], p[4]));
                      });
       },
       valid, gridPlaneOutcome},
      {"parallel regular",
       [&] {
         return runOf(KiGridPlaneSliceExtractIjk::getNewInstance(regular, true),
                      [](KiGridPlaneSliceExtractIjk& x, const Params& p) {
                        return grid(x.extractGridPlaneSlice(vec(p, 0), p[3], p[4]));
                      });
       },
       valid, gridPlaneOutcome},
      {"curvilinear",
       [&] {
         return runOf(KiGridPlaneSliceExtractIjk::getNewInstance(curvilinear),
                      [](KiGridPlaneSliceExtractIjk& x, const Params& p) {
                        return grid(x.extractGridPlaneSlice(vec(p, 0), p[3], p[4]));
                      });
       },
       valid, gridPlaneOutcome},
      {"hexahedron-ijk",
       [&] {
         return runOf(KiGridPlaneSliceExtractUnstructuredIjk::getNewInstance(hexahedronIjk),
                      [](KiGridPlaneSliceExtractUnstructuredIjk& x, const Params& p) {
                        return grid(x.extractGridPlaneSlice(vec(p, 0), p[3], p[4]));
                      });
       },
       valid, gridPlaneOutcome},
  };
  for (const Subject& s : subjects) recovery::checkRecovery(s);
}

// The lines' points and, as cells, the cell of each point.
template <typename Lines>
Fingerprint lines(const Lines& result) {
  Fingerprint f;
  for (const KiLineMeshCurvilinear* line : result) {
    const auto& mesh = dynamic_cast<const KeStreamlineMesh&>(*line);
    for (std::size_t i = 0; i < mesh.getNumPoints(); ++i) f.coords.push_back(mesh.getPoint(i));
    f.cells.push_back(mesh.getCellIds());
  }
  return f;
}

// The parameters: a seed, the time and length limits, the minimum speed, the step factor; the
// second seed is fixed. A bad parameter may end or shorten lines: only the recovery is checked.
template <typename X, typename Vectors>
void setAndExtract(X& x, const Vectors& vectors, const Params& p, Fingerprint& out) {
  x.setMaxLifeTime(p[3]);
  x.setMaxLength(p[4]);
  x.setMinSpeed(p[5]);
  x.setIntegrationStepLengthFactor(p[6]);
  out = lines(x.extractStreamline(vectors, {vec(p, 0), V(0.6, 0.5, 0.2)}));
}

TEST(NonFiniteParameters, StreamlinesRecover) {
  const auto tet = app::makeTetMesh(3);
  app::Vec3Set flow("v", KiDataSet::PER_NODE);
  flow.values.assign(tet->geometry.coords.size(), V(1.0, 0.5, 0.25));
  flow.touch();
  const app::BlockMesh cube(app::BlockMeshOptions::unitCube(3));
  const auto& regular = cube.regular;
  struct FlowIjk : KiVec3dSetIjk {
    V get(std::size_t, std::size_t, std::size_t) const override { return V(1.0, 0.5, 0.25); }
    V getMin() const override { return V(1.0, 0.5, 0.25); }
    V getMax() const override { return V(1.0, 0.5, 0.25); }
    std::size_t getTimeStamp() const override { return stamp; }
    std::string getName() const override { return "v"; }
    KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
    std::size_t stamp = KxTimeStamp::getTimeStamp();
  } flowIjk;
  const auto unchecked = [](std::size_t, double) { return Outcome::Unchecked; };
  const Params valid = {0.1, 0.2, 0.3, 10.0, 0.7, 0.01, 0.3};
  const std::vector<Subject> subjects = {
      {"unstructured streamlines",
       [&] {
         return runOf(KiStreamlineExtractUnstructured::getNewInstance(*tet),
                      [&](KiStreamlineExtractUnstructured& x, const Params& p) {
                        Fingerprint f;
                        setAndExtract(x, flow, p, f);
                        return f;
                      });
       },
       valid, unchecked},
      {"regular streamlines",
       [&] {
         return runOf(KiStreamlineExtractIjk::getNewInstance(regular),
                      [&](KiStreamlineExtractIjk& x, const Params& p) {
                        Fingerprint f;
                        setAndExtract(x, flowIjk, p, f);
                        return f;
                      });
       },
       valid, unchecked},
  };
  for (const Subject& s : subjects) {
    // Both seeds take several steps before the length limit ends them.
    EXPECT_GT(s.make()(valid).coords.size(), 6u) << s.name;
    recovery::checkRecovery(s);
  }
}

// The cell found, if any, and the weights of its nodes.
Fingerprint probed(const KiPointProbeUnstructured& probe, bool found) {
  Fingerprint f;
  if (!found) return f;
  probe.getWeights(f.extras);
  f.extras.resize(probe.getCell()->getNumNodes());
  f.cells.push_back({probe.getCellId()});
  return f;
}

TEST(NonFiniteParameters, PointProbesRecover) {
  const auto tet = app::makeTetMesh(3);
  const app::BlockMesh cube(app::BlockMeshOptions::unitCube(3));
  const auto& regular = cube.regular;
  // A point with a NaN coordinate lies in no cell.
  const Params valid = {0.4, 0.55, 0.7};
  const std::vector<Subject> subjects = {
      {"unstructured probe",
       [&] {
         return runOf(KiPointProbeUnstructured::getNewInstance(*tet),
                      [](KiPointProbeUnstructured& x, const Params& p) {
                        return probed(x, x.probe(vec(p, 0)));
                      });
       },
       valid, nullptr},
      {"regular probe",
       [&] {
         return runOf(KiPointProbeIjk::getNewInstance(regular),
                      [](KiPointProbeIjk& x, const Params& p) {
                        const bool found = x.probe(vec(p, 0));
                        Fingerprint f;
                        if (!found) return f;
                        std::size_t i = 0, j = 0, k = 0;
                        x.getCellId(i, j, k);
                        f.cells.push_back({i, j, k});
                        x.getWeights(f.extras);
                        f.extras.resize(8);
                        return f;
                      });
       },
       valid, nullptr},
  };
  for (const Subject& s : subjects) recovery::checkRecovery(s);
}

}  // namespace

}  // namespace test_non_finite_parameters
