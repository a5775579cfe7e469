// NaN and infinite parameters of the slices, isosurfaces, isolines and clip lines: the bad request
// gives the documented result and leaves nothing behind, so the next valid request gives what a
// fresh extractor gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../framework/ParameterRecovery.h"
#include "BlockMesh.h"
#include "IsolineTestSupport.h"
#include "IsosurfTestSupport.h"

namespace test_non_finite_parameters {

namespace {

using V = KbVec3d;
using recovery::Fingerprint;
using recovery::Outcome;
using recovery::Params;
using recovery::Run;
using recovery::Subject;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Shared by the volume meshes, the fields and the surface grids below, so that their sizes fit
// each other.
const std::size_t kN = 4;

// Reads three consecutive parameters; the caller must see to it that first + 2 is a valid index. A
// cylinder's seven numbers, for example, are read as a centre at 0, a radius at 3 and an axis at
// 4.
V vec(const Params& p, std::size_t first) { return V(p[first], p[first + 1], p[first + 2]); }

// Wraps a new extractor, shared by the returned function, and a call on it.
template <typename X, typename Call>
Run runOf(X* extractor, Call call) {
  // Takes ownership of the raw pointer. A shared pointer keeps the returned function copyable, and
  // its copies all call the same extractor, so what one call leaves in the extractor is still
  // there for the next.
  std::shared_ptr<X> owned(extractor);
  return [owned, call](const Params& p) { return call(*owned, p); };
}

// The unit cube, N^3 cells, in every volume mesh kind, with a field sampled on its nodes.
struct Volumes {
  // Members are initialised in the order they are declared, and later ones read earlier ones: both
  // fields sample this mesh's geometry, so it has to stay ahead of them.
  std::unique_ptr<app::TetMesh> tet = app::makeTetMesh(kN);
  app::BlockMesh cube{app::BlockMeshOptions::unitCube(kN)};
  app::BlockMesh bentCube{app::BlockMeshOptions::unitCube(kN, true)};
  // Refers into cube above, so cube must be declared first. A Volumes object should stay where it
  // was built, since a moved one would still refer to the old object's meshes.
  const app::RegularMesh& regular = cube.regular;
  const app::CurvilinearMesh& curvilinear = bentCube.curvilinear;
  stubs::TopologyIjk rectilinearTopology{kN, kN, kN};
  app::AxesRectilinear rectilinearGeometry{app::unitCubeAxes(kN)};
  // Built from the geometry and topology declared just before it; swapping the order would hand it
  // objects that are not constructed yet.
  app::RectilinearMesh rectilinear{rectilinearGeometry, rectilinearTopology};
  const app::HexahedronIjkMesh& hexahedronIjk = cube.hexahedronIjk;
  // Sampled on the tetrahedral mesh's nodes, but also passed to the hexahedron-ijk isosurface
  // below, so the two meshes must agree in the number and order of their nodes.
  std::unique_ptr<app::ScalarSet> field =
      app::sampleNodes("f", tet->geometry, [](const V& p) { return app::bumpySphere(p); });
  // The same function on the same nodes, in the form the ijk extractors take; kN must match the
  // mesh the geometry comes from.
  std::unique_ptr<app::ScalarSetIjk> fieldIjk =
      app::sampleGridNodes("f", tet->geometry, kN, [](const V& p) { return app::bumpySphere(p); });
};

// The plane, sphere and cylinder slices of one mesh; Plane, Sphere and Cylinder are the public
// interfaces whose getNewInstance takes that mesh.
template <typename Plane, typename Sphere, typename Cylinder, typename Mesh>
void addShapeSlices(std::vector<Subject>& subjects, const std::string& kind, const Mesh& mesh) {
  // Each subject holds a name, a factory, its valid parameters and an optional function for the
  // expected outcome. The factory builds a new extractor at each call, so a used and a fresh one
  // can be compared. It captures the mesh by reference, so the mesh must outlive the list of
  // subjects.
  subjects.push_back({kind + " plane slice",
                      [&mesh] {
                        return runOf(
                            Plane::getNewInstance(mesh, false), [](Plane& x, const Params& p) {
                              // The first three parameters are the normal and the fourth the
                              // distance. With (0.3, 0.5, 1.0) and 0.9 the plane passes through
                              // the centre of the unit cube, as 0.15 + 0.25 + 0.5 = 0.9, so the
                              // valid request has something to cut.
                              return recovery::fingerprint(x.extractPlaneSlice(vec(p, 0), p[3]));
                            });
                      },
                      {0.3, 0.5, 1.0, 0.9},
                      nullptr});
  // Centre, then radius. A radius of 0.35 around (0.45, 0.5, 0.55) spans 0.1 to 0.9 at the most,
  // so the whole sphere stays inside the cube.
  subjects.push_back({kind + " sphere slice",
                      [&mesh] {
                        return runOf(
                            Sphere::getNewInstance(mesh, false), [](Sphere& x, const Params& p) {
                              return recovery::fingerprint(x.extractSphereSlice(vec(p, 0), p[3]));
                            });
                      },
                      {0.45, 0.5, 0.55, 0.35},
                      nullptr});
  subjects.push_back(
      {kind + " cylinder slice",
       [&mesh] {
         return runOf(Cylinder::getNewInstance(mesh, false), [](Cylinder& x, const Params& p) {
           // Seven parameters: centre at 0 to 2, radius at 3, axis at 4 to 6. The axis (0.2, 0.1,
           // 1.0) is neither of unit length nor along a grid direction.
           return recovery::fingerprint(x.extractCylinderSlice(vec(p, 0), p[3], vec(p, 4)));
         });
       },
       {0.45, 0.5, 0.55, 0.3, 0.2, 0.1, 1.0},
       nullptr});
}

TEST(NonFiniteParameters, ShapeSlicesAndIsosurfacesRecover) {
  // Declared before the subjects, which hold references into it, so that it is destroyed after
  // them.
  Volumes v;
  std::vector<Subject> subjects;
  // The three interfaces are named explicitly because they cannot be deduced from the arguments;
  // the mesh type is deduced.
  addShapeSlices<KiPlaneSliceExtractUnstructured, KiSphereSliceExtractUnstructured,
                 KiCylinderSliceExtractUnstructured>(subjects, "unstructured", *v.tet);
  // Regular, rectilinear and curvilinear meshes go through the same three ijk interfaces and
  // differ just in the mesh they are given.
  addShapeSlices<KiPlaneSliceExtractIjk, KiSphereSliceExtractIjk, KiCylinderSliceExtractIjk>(
      subjects, "regular", v.regular);
  addShapeSlices<KiPlaneSliceExtractIjk, KiSphereSliceExtractIjk, KiCylinderSliceExtractIjk>(
      subjects, "rectilinear", v.rectilinear);
  addShapeSlices<KiPlaneSliceExtractIjk, KiSphereSliceExtractIjk, KiCylinderSliceExtractIjk>(
      subjects, "curvilinear", v.curvilinear);
  addShapeSlices<KiPlaneSliceExtractUnstructuredIjk, KiSphereSliceExtractUnstructuredIjk,
                 KiCylinderSliceExtractUnstructuredIjk>(subjects, "hexahedron-ijk",
                                                        v.hexahedronIjk);

  // A parallel slice takes the same path through the node values.
  subjects.push_back({"parallel unstructured cylinder slice",
                      [&v] {
                        // The same request as the serial cylinder subject, with the parallel flag
                        // set.
                        return runOf(
                            KiCylinderSliceExtractUnstructured::getNewInstance(*v.tet, true),
                            [](KiCylinderSliceExtractUnstructured& x, const Params& p) {
                              return recovery::fingerprint(
                                  x.extractCylinderSlice(vec(p, 0), p[3], vec(p, 4)));
                            });
                      },
                      {0.45, 0.5, 0.55, 0.3, 0.2, 0.1, 1.0},
                      nullptr});

  // A level beyond the data gives an empty surface too.
  const auto levelOutcome = [](std::size_t, double) { return Outcome::Empty; };
  // The level is the one parameter; the field is the same object at every call, so a change of
  // result can come from the level alone. The inner function captures v as well, because it reads
  // the field when it is called and not when it is made.
  subjects.push_back({"unstructured isosurface",
                      [&v] {
                        return runOf(
                            KiIsosurfExtractUnstructured::getNewInstance(*v.tet, false),
                            [&v](KiIsosurfExtractUnstructured& x, const Params& p) {
                              return recovery::fingerprint(x.extractIsosurf(p[0], *v.field));
                            });
                      },
                      {0.3},
                      levelOutcome});
  subjects.push_back({"regular isosurface",
                      [&v] {
                        return runOf(
                            KiIsosurfExtractIjk::getNewInstance(v.regular, false),
                            [&v](KiIsosurfExtractIjk& x, const Params& p) {
                              // The ijk extractor needs the field in its ijk form, unlike the
                              // hexahedron-ijk one below, which takes the per-node field of the
                              // unstructured case.
                              return recovery::fingerprint(x.extractIsosurf(p[0], *v.fieldIjk));
                            });
                      },
                      {0.3},
                      levelOutcome});
  subjects.push_back({"hexahedron-ijk isosurface",
                      [&v] {
                        return runOf(
                            KiIsosurfExtractUnstructuredIjk::getNewInstance(v.hexahedronIjk, false),
                            [&v](KiIsosurfExtractUnstructuredIjk& x, const Params& p) {
                              return recovery::fingerprint(x.extractIsosurf(p[0], *v.field));
                            });
                      },
                      {0.3},
                      levelOutcome});

  for (const Subject& s : subjects) recovery::checkRecovery(s);
}

// The case of the report: a NaN axis, then a moved mesh and a valid axis.
TEST(NonFiniteParameters, CylinderSliceAfterANaNAxisFollowsTheMovedMesh) {
  const auto mesh = app::makeTetMesh(kN);
  // This extractor is kept across the NaN request and the move; any state the bad axis left behind
  // would show in its last slice.
  std::unique_ptr<KiCylinderSliceExtractUnstructured> used(
      KiCylinderSliceExtractUnstructured::getNewInstance(*mesh, false));
  const V c(0.45, 0.5, 0.55), axis(0.2, 0.1, 1.0);
  EXPECT_EQ(used->extractCylinderSlice(c, 0.3, V(kNaN, 0, 1)).getTopology().getNumCells(), 0u);
  for (V& p : mesh->geometry.coords) p = p * 1.1;
  // The coordinates were changed in place, so touch() has to announce it; without it an extractor
  // has no sign that values computed from the old nodes are out of date.
  mesh->geometry.touch();
  // Created after the move, so it has seen neither the NaN axis nor the old coordinates and can
  // serve as the reference.
  std::unique_ptr<KiCylinderSliceExtractUnstructured> fresh(
      KiCylinderSliceExtractUnstructured::getNewInstance(*mesh, false));
  const Fingerprint expected = recovery::fingerprint(fresh->extractCylinderSlice(c, 0.3, axis));
  // Two empty slices would compare equal and prove nothing, so the reference must contain cells.
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_TRUE(recovery::fingerprint(used->extractCylinderSlice(c, 0.3, axis)) == expected);
}

// Joins the line meshes of one request, one per level, into a single fingerprint in the order
// given, so a difference in any level shows. The pointers are dereferenced and must not be null.
Fingerprint lines(const std::vector<const KiLineMeshUnstructured*>& meshes) {
  Fingerprint f;
  for (const KiLineMeshUnstructured* mesh : meshes) recovery::append(f, *mesh);
  return f;
}

TEST(NonFiniteParameters, IsolinesClipLinesAndLogicalSlicesRecover) {
  using namespace isoline_test;
  Mesh surface(gridNodes(kN, kN), gridCells(kN, kN, true));
  std::vector<double> nodeValues;
  // A linear field over the surface nodes, one value per node in node order, as PER_NODE values
  // require.
  for (const V& p : surface.geometry.coords) nodeValues.push_back(p.x + 0.5 * p.y);
  const Values values(nodeValues, KiDataSet::PER_NODE);
  stubs::TopologyIj topologyIj(kN, kN);
  stubs::GeometryRegular geometryIj(V(0, 0, 0), V(1, 1, 0));
  stubs::SurfaceMeshRegular surfaceIj(geometryIj, topologyIj);
  // Computed from the indices i and j and not from coordinates, so its values grow by 1 and 0.5
  // per step; that is why the regular isolines use levels such as 1.3 and 2.6 where the
  // unstructured ones use 0.35 and 0.7.
  FieldIj<double> valuesIj(
      [](std::size_t i, std::size_t j) { return static_cast<double>(i) + 0.5 * double(j); },
      KiDataSet::PER_NODE);
  Volumes v;

  // A NaN level gets an empty mesh of its own; the other levels are cut as usual.
  const auto oneOfTwoLevels = [](std::size_t, double) { return Outcome::Unchecked; };
  // Unlike a list of levels, a slice index stands alone: whichever bad value replaces it, the
  // expected slice is empty.
  const auto anyIndex = [](std::size_t, double) { return Outcome::Empty; };
  // The lambdas capture the meshes and fields above by reference, so all of those must be declared
  // before this list and live until the checks at the end have run.
  std::vector<Subject> subjects = {
      {"unstructured isoline",
       [&] {
         return runOf(KiIsolineExtractUnstructured::getNewInstance(surface.mesh),
                      [&](KiIsolineExtractUnstructured& x, const Params& p) {
                        // The parameters arrive as const, so each call works on its own copy; the
                        // whole list is used as levels, which lets the same body serve one level
                        // or several.
                        std::vector<double> levels = p;
                        return lines(x.extractIsoline(levels, values));
                      });
       },
       {0.35},
       nullptr},
      {"unstructured isolines",
       [&] {
         // With two levels, one can be bad while the other is still cut. The joint result is then
         // neither empty nor equal to the valid one, so its outcome is left unchecked and the
         // recovery afterwards is what counts.
         return runOf(KiIsolineExtractUnstructured::getNewInstance(surface.mesh),
                      [&](KiIsolineExtractUnstructured& x, const Params& p) {
                        std::vector<double> levels = p;
                        return lines(x.extractIsoline(levels, values));
                      });
       },
       {0.35, 0.7},
       oneOfTwoLevels},
      {"regular isolines",
       [&] {
         // The two-level request again, on the structured surface with the field given by indices.
         return runOf(KiIsolineExtractIj::getNewInstance(surfaceIj),
                      [&](KiIsolineExtractIj& x, const Params& p) {
                        std::vector<double> levels = p;
                        return lines(x.extractIsoline(levels, valuesIj));
                      });
       },
       {1.3, 2.6},
       oneOfTwoLevels},
      {"unstructured clip line",
       [&] {
         return runOf(KiClipLineExtractUnstructured::getNewInstance(surface.mesh),
                      [](KiClipLineExtractUnstructured& x, const Params& p) {
                        // Takes its four numbers like a plane slice, a vector and then a distance;
                        // the regular clip line below uses the same four.
                        return recovery::fingerprint(x.extractClipLine(vec(p, 0), p[3]));
                      });
       },
       {1.0, 2.0, 0.0, 1.3},
       nullptr},
      {"regular clip line",
       [&] {
         return runOf(KiClipLineExtractIj::getNewInstance(surfaceIj),
                      [](KiClipLineExtractIj& x, const Params& p) {
                        return recovery::fingerprint(x.extractClipLine(vec(p, 0), p[3]));
                      });
       },
       {1.0, 2.0, 0.0, 1.3},
       nullptr},
      {"regular interpolated logical slice",
       [&] {
         // Index 2.25 falls between node layers 2 and 3, a quarter of the way along, so the slice
         // has to interpolate and cannot just copy a layer. The three logical slice subjects cut
         // along J, K and I, so each axis is covered once.
         return runOf(KiInterpolatedLogicalSliceExtract::getNewInstance(v.regular, false),
                      [](KiInterpolatedLogicalSliceExtract& x, const Params& p) {
                        return recovery::fingerprint(
                            x.extractInterpolatedLogicalSlice(KiSliceAxis::J, p[0]));
                      });
       },
       {2.25},
       anyIndex},
      {"curvilinear interpolated logical slice",
       [&] {
         return runOf(KiInterpolatedLogicalSliceExtract::getNewInstance(v.curvilinear, false),
                      [](KiInterpolatedLogicalSliceExtract& x, const Params& p) {
                        return recovery::fingerprint(
                            x.extractInterpolatedLogicalSlice(KiSliceAxis::K, p[0]));
                      });
       },
       {1.5},
       anyIndex},
      {"hexahedron-ijk interpolated logical slice",
       [&] {
         // The hexahedron-ijk mesh has its own interface for this slice, so the one used for the
         // regular and curvilinear meshes does not serve here.
         return runOf(KiInterpolatedLogicalSliceExtractUnstructuredIjk::getNewInstance(
                          v.hexahedronIjk, false),
                      [](KiInterpolatedLogicalSliceExtractUnstructuredIjk& x, const Params& p) {
                        return recovery::fingerprint(
                            x.extractInterpolatedLogicalSlice(KiSliceAxis::I, p[0]));
                      });
       },
       {2.25},
       anyIndex},
  };
  // Subjects share meshes and fields but no extractor, since each factory builds its own, so their
  // order does not matter.
  for (const Subject& s : subjects) recovery::checkRecovery(s);
}

}  // namespace

}  // namespace test_non_finite_parameters
