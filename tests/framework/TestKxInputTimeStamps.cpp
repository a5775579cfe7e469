// Input stamp records: change detection for mesh, filter, third input, second data set, functor.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "FrameworkTestMeshes.h"
#include "framework/KxInputTimeStamps.h"

namespace {

// Stand-alone data set whose stamp is drawn at construction and again by touch(). The values are
// constant because the tests depend on the stamp alone.
class DataSet : public KiScalardSetI {
 public:
  std::size_t stamp = KxTimeStamp::getTimeStamp();
  void touch() { stamp = KxTimeStamp::getTimeStamp(); }
  std::size_t getTimeStamp() const override { return stamp; }
  std::string getName() const override { return "d"; }
  DataBinding getBinding() const override { return PER_NODE; }
  double getMin() const override { return 0; }
  double getMax() const override { return 0; }
  double get(std::size_t) const override { return 0; }
};

class Plane : public KxShapeFunctor {
 public:
  double offset = 0;
  void setOffset(double o) {
    // Only the setter renews the stamp. Writing to the public offset directly would leave the
    // change undetected.
    offset = o;
    updateTimeStamp();
  }
  double getValue(const KbVec3<double>& p) const override { return p.z - offset; }
};

TEST(KxInputTimeStamps, FreshRecordHoldsNoStamp) {
  fwtest::Mesh mesh;
  fwtest::CountingTessellator tessellator;
  // Being const, the record shows that the change queries do not store anything; only the update
  // calls do.
  const KxInputTimeStamps record(&mesh.topology, &mesh.geometry, &tessellator);
  EXPECT_EQ(record.topologyStamp, SIZE_MAX);
  EXPECT_EQ(record.geometryStamp, SIZE_MAX);
  EXPECT_EQ(record.cellFilterStamp, SIZE_MAX);
  EXPECT_EQ(record.thirdInputStamp, SIZE_MAX);
  EXPECT_EQ(record.secondDataSetStamp, SIZE_MAX);
  fwtest::Filter filter({});
  // SIZE_MAX marks a stamp not yet taken, so a fresh record reports a change with or without a
  // filter and the first use is never skipped.
  EXPECT_TRUE(record.isMeshChanged(nullptr));
  EXPECT_TRUE(record.isMeshChanged(&filter));
  EXPECT_TRUE(record.isThirdInputChanged());
}

TEST(KxInputTimeStamps, MeshChangeCases) {
  // One row gives the filter use at update, the change made afterwards, the filter use at the test
  // and the expected answer. In the last two rows no stamp moves, yet dropping or adding the
  // filter must count as a change.
  struct Case {
    const char* name;
    bool useFilterAtUpdate;
    void (*change)(fwtest::Mesh&, fwtest::Filter&);
    bool useFilterAtTest;
    bool changed;
  };
  const Case cases[] = {
      {"nothing, with filter", true, [](fwtest::Mesh&, fwtest::Filter&) {}, true, false},
      {"nothing, without filter", false, [](fwtest::Mesh&, fwtest::Filter&) {}, false, false},
      {"topology", true, [](fwtest::Mesh& m, fwtest::Filter&) { m.topology.touch(); }, true, true},
      {"geometry", true, [](fwtest::Mesh& m, fwtest::Filter&) { m.geometry.touch(); }, true, true},
      {"filter", true, [](fwtest::Mesh&, fwtest::Filter& f) { f.touch(); }, true, true},
      {"filter dropped", true, [](fwtest::Mesh&, fwtest::Filter&) {}, false, true},
      {"filter added", false, [](fwtest::Mesh&, fwtest::Filter&) {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New objects for each row, so a touch in one case cannot affect the next.
    fwtest::Mesh mesh;
    fwtest::Filter filter({1});
    fwtest::CountingTessellator tessellator;
    KxInputTimeStamps record(&mesh.topology, &mesh.geometry, &tessellator);
    record.update(c.useFilterAtUpdate ? &filter : nullptr);
    // Must come after update, otherwise the record would already hold the new stamp.
    c.change(mesh, filter);
    EXPECT_EQ(record.isMeshChanged(c.useFilterAtTest ? &filter : nullptr), c.changed);
  }
}

TEST(KxInputTimeStamps, TessellatorTakesNoPartInTheMeshTest) {
  fwtest::Mesh mesh;
  fwtest::CountingTessellator tessellator;
  KxInputTimeStamps record(&mesh.topology, &mesh.geometry, &tessellator);
  record.update(nullptr);
  // Zero is an ordinary stamp here and differs from the SIZE_MAX of a missing input.
  EXPECT_EQ(record.thirdInputStamp, 0u);
  tessellator.stamp = 7;
  // The mesh query leaves out the third input, so a caller that depends on the tessellator has to
  // ask both questions.
  EXPECT_FALSE(record.isMeshChanged(nullptr));
  EXPECT_TRUE(record.isThirdInputChanged());
  record.update(nullptr);
  EXPECT_EQ(record.thirdInputStamp, 7u);

  KxInputTimeStamps none(&mesh.topology, &mesh.geometry, nullptr);
  none.update(nullptr);
  EXPECT_EQ(none.thirdInputStamp, SIZE_MAX);
  // With no third input there is nothing that could differ, so the answer is false even though the
  // stamp is still SIZE_MAX.
  EXPECT_FALSE(none.isThirdInputChanged());
  // A null pointer that has the tessellator's type, unlike the bare nullptr above. Both must
  // behave as no input.
  const KiTessellator* nullTessellator = nullptr;
  KxInputTimeStamps nullPointer(&mesh.topology, &mesh.geometry, nullTessellator);
  nullPointer.update(nullptr);
  EXPECT_EQ(nullPointer.thirdInputStamp, SIZE_MAX);
}

TEST(KxInputTimeStamps, DataSetAsThirdInputAndTheFiveStampForm) {
  fwtest::Mesh mesh;
  DataSet scalars, vectors;
  KxInputTimeStamps record(&mesh.topology, &mesh.geometry, &scalars);
  EXPECT_TRUE(record.isDataSetChanged(scalars));
  EXPECT_TRUE(record.isSecondDataSetChanged(vectors));

  // The first data set was bound at construction, so update reads its stamp by itself. The second
  // is not bound and has to be passed to its own update call.
  record.update(nullptr);
  record.updateSecondDataSet(&vectors);
  EXPECT_EQ(record.thirdInputStamp, scalars.stamp);
  EXPECT_EQ(record.secondDataSetStamp, vectors.stamp);
  EXPECT_FALSE(record.isDataSetChanged(scalars));
  EXPECT_FALSE(record.isSecondDataSetChanged(vectors));
  EXPECT_TRUE(record.isDataSetChanged(vectors));  // another set, another stamp

  vectors.touch();
  EXPECT_TRUE(record.isSecondDataSetChanged(vectors));
  EXPECT_FALSE(record.isDataSetChanged(scalars));
  record.update(nullptr);  // leaves the fifth stamp alone
  // The vectors were touched after their stamp was recorded. Had update refreshed that stamp, this
  // change would be lost.
  EXPECT_TRUE(record.isSecondDataSetChanged(vectors));
  // Null clears the stamp instead of keeping the old one.
  record.updateSecondDataSet(nullptr);
  EXPECT_EQ(record.secondDataSetStamp, SIZE_MAX);

  scalars.touch();
  EXPECT_TRUE(record.isDataSetChanged(scalars));
  EXPECT_FALSE(record.isMeshChanged(nullptr));
}

TEST(KxShapeInputTimeStamps, FunctorChange) {
  fwtest::Mesh mesh;
  Plane plane;
  KxShapeInputTimeStamps record(&mesh.topology, &mesh.geometry, nullptr);
  EXPECT_EQ(record.functorStamp, SIZE_MAX);
  EXPECT_TRUE(record.isFunctorChanged(plane));
  fwtest::Filter filter({0});
  // One call records the functor together with the mesh and filter stamps, but the queries stay
  // separate: moving the plane below changes only the functor's answer.
  record.update(plane, &filter);
  EXPECT_FALSE(record.isFunctorChanged(plane));
  EXPECT_FALSE(record.isMeshChanged(&filter));
  plane.setOffset(2.0);
  EXPECT_TRUE(record.isFunctorChanged(plane));
  EXPECT_FALSE(record.isMeshChanged(&filter));

  // Deleting a functor through its base runs the derived destructor.
  static bool derivedDestroyed = false;
  struct Sphere : KxShapeFunctor {
    // The override compiles only if the base destructor is virtual. The flag is static because a
    // local class cannot use automatic variables of the enclosing function.
    ~Sphere() override { derivedDestroyed = true; }
    double getValue(const KbVec3<double>& p) const override { return p.length() - 1.0; }
  };
  std::unique_ptr<KxShapeFunctor> owned = std::make_unique<Sphere>();
  // Deletes through the base pointer now, so that the flag can be checked before the test ends.
  owned.reset();
  EXPECT_TRUE(derivedDestroyed);
}

}  // namespace
