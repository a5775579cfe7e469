// Bindings and byte-exact dumps of the data-set interfaces.
#include <gtest/gtest.h>

#include "InterfaceStubs.h"

namespace test_data_set_interfaces {

using stubs::dump;

TEST(DataSetInterfaces, BindingValues) {
  EXPECT_EQ(static_cast<int>(KiDataSet::PER_CELL), 0);
  EXPECT_EQ(static_cast<int>(KiDataSet::PER_NODE), 1);
  EXPECT_EQ(KiDataSet::DataBinding{}, KiDataSet::PER_CELL);
}

TEST(DataSetInterfaces, ScalarDump) {
  stubs::DataSetI<double> pressure("pressure", KiDataSet::PER_NODE, 0.5, 2.0);
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(pressure)),
            "# dataset name\npressure\n# min \n0.5\n# max \n2\n");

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
  EXPECT_EQ(static_cast<const KiDataSet*>(&bounded), static_cast<const KiDataSet*>(&asI));
  EXPECT_EQ(dump(static_cast<const KiDataSet&>(bounded)), dump(static_cast<const KiDataSet&>(asI)));
}

}  // namespace test_data_set_interfaces
