// Bindings, byte-exact dumps and the default row read of the data-set interfaces.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "InterfaceStubs.h"

namespace test_data_set_interfaces {

using stubs::dump;

// Pins down what callers can rely on in the data-set interfaces: the binding values, the dump text
// and the row read that a set inherits when it supplies only single-value reads. The row check
// runs one template for scalars and vectors. It uses a set that logs every index requested and
// returns values that depend on all three indices, so a wrong order, a swapped axis or an extra
// read shows up.
TEST(DataSetInterfaces, BindingValues) {
  EXPECT_EQ(static_cast<int>(KiDataSet::PER_CELL), 0);
  EXPECT_EQ(static_cast<int>(KiDataSet::PER_NODE), 1);
  // Value initialisation gives zero, so a binding nobody set means per cell.
  EXPECT_EQ(KiDataSet::DataBinding{}, KiDataSet::PER_CELL);
}

TEST(DataSetInterfaces, ScalarDump) {
  stubs::DataSetI<double> pressure("pressure", KiDataSet::PER_NODE, 0.5, 2.0);
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(pressure)),
            "# dataset name\npressure\n# min \n0.5\n# max \n2\n");

  // An empty name still takes its own line, which keeps the line positions of the dump fixed.
  stubs::DataSetI<double> unnamed("", KiDataSet::PER_CELL, -1.0, 1e20);
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(unnamed)),
            "# dataset name\n\n# min \n-1\n# max \n1e+20\n");
}

TEST(DataSetInterfaces, VectorDump) {
  stubs::DataSetI<KbVec3d> velocity("velocity", KiDataSet::PER_CELL, KbVec3d(0, 0, 0),
                                    KbVec3d(1, 2, 3));
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(velocity)),
            "# dataset name\nvelocity\n# min \n(0,0,0)\n# max \n(1,2,3)\n");
}

TEST(DataSetInterfaces, OneRootWhateverTheView) {
  stubs::DataSetI<double> s("s", KiDataSet::PER_NODE, 0.0, 1.0);
  const KiBoundedDataSet<double>& bounded = s;
  const KiScalardSetI& asI = s;
  // Both views must reach the same KiDataSet subobject; separate base copies would have different
  // addresses.
  EXPECT_EQ(static_cast<const KiDataSet*>(&bounded), static_cast<const KiDataSet*>(&asI));
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(bounded)), dump(static_cast<const KiDataSet&>(asI)));
}

namespace {

// Values no two (i, j, k) share and that no rounding leaves alone.
double oddValue(std::size_t i, std::size_t j, std::size_t k) {
  // Each index goes through a different function, so swapping two unequal indices changes the
  // result. For (0, 0, 0) the sum is about 0.316 + 0.333 + 1 = 1.650.
  return std::sqrt(static_cast<double>(i) + 0.1) + 1.0 / (static_cast<double>(j) + 3.0) +
         std::exp(-static_cast<double>(k));
}

// Logs the indices it is asked for, in order; implements no row read of its own.
template <typename T>
struct LoggingSetIjk : KiDataSetIjk<T> {
  // Mutable because get is const yet has to log.
  mutable std::vector<std::array<std::size_t, 3>> reads;
  T get(std::size_t i, std::size_t j, std::size_t k) const override {
    reads.push_back({i, j, k});
    if constexpr (std::is_same<T, double>::value) {
      return oddValue(i, j, k);
    } else {
      // Rotating the indices makes the components differ: (1, 0, 0) gives x from (1, 0, 0), y from
      // (0, 1, 0) and z from the negated (0, 0, 1).
      return T(oddValue(i, j, k), oddValue(k, i, j), -oddValue(j, k, i));
    }
  }
  std::size_t getTimeStamp() const override { return 1; }
  std::string getName() const override { return "odd"; }
  KiDataSet::DataBinding getBinding() const override { return KiDataSet::PER_NODE; }
  T getMin() const override { return T(); }
  T getMax() const override { return T(); }
};

// The default row read is get value after value along the axis, bit for bit, writing count
// values and no more; an axis other than 0, 1, 2 throws before any read or write.
template <typename T>
void checkValueRowDefault(const T& untouched) {
  for (const stubs::RowCase& r : stubs::kRowCases) {
    SCOPED_TRACE(std::to_string(r.axis) + " from " + std::to_string(r.i) + "," +
                 std::to_string(r.j) + "," + std::to_string(r.k));
    LoggingSetIjk<T> set;
    // A second set supplies the expected values, so that these reads stay out of the log being
    // checked.
    LoggingSetIjk<T> reference;
    // The extra last slot keeps its marker value unless the row read writes past count.
    std::vector<T> out(r.count + 1, untouched);
    static_cast<const KiDataSetIjk<T>&>(set).getValueRow(r.i, r.j, r.k, r.axis, r.count,
                                                         out.data());
    // Fatal on a mismatch, because the loop below indexes the log up to count.
    ASSERT_EQ(set.reads.size(), r.count);
    for (std::size_t n = 0; n < r.count; ++n) {
      std::array<std::size_t, 3> v{r.i, r.j, r.k};
      // Only the coordinate along the axis advances: from (2, 0, 5) on axis 1, step 3 reads (2, 3,
      // 5).
      v[static_cast<std::size_t>(r.axis)] += n;
      EXPECT_EQ(set.reads[n], v);
      const T expected = reference.get(v[0], v[1], v[2]);
      EXPECT_EQ(std::memcmp(&out[n], &expected, sizeof expected), 0) << n;
    }
    EXPECT_EQ(out[r.count], untouched);
  }
  // The nearest invalid values on either side of the valid range 0 to 2.
  for (int axis : {-1, 3}) {
    LoggingSetIjk<T> set;
    T out = untouched;
    EXPECT_THROW(set.getValueRow(0, 0, 0, axis, 1, &out), std::invalid_argument);
    EXPECT_TRUE(set.reads.empty());
    EXPECT_EQ(out, untouched);
  }
}

}  // namespace

TEST(DataSetInterfaces, ValueRowDefaultReadsValueAfterValue) {
  {
    SCOPED_TRACE("scalar");
    // The marker cannot pass for a real value, since oddValue is always positive.
    checkValueRowDefault<double>(-7.0);
  }
  {
    SCOPED_TRACE("vector");
    checkValueRowDefault<KbVec3d>(KbVec3d(-7, -7, -7));
  }
}

}  // namespace test_data_set_interfaces
