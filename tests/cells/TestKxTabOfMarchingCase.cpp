// Marching table storage: slots, counter, refusal message, complements and ownership.
#include <gtest/gtest.h>

#include <memory>

#include "cells/KxMarchingCase.h"
#include "cells/KxTabOfMarchingCase.h"

namespace test_kx_tab_of_marching_case {

// A slot keeps the first case stored for its id. The refused call still returns its argument and
// still counts, so the counter tells how many cases were offered, and the message prints its value
// from before the increment.
TEST(KxTabOfMarchingCase, SecondCaseForAnIdIsRefusedWithTheMessage) {
  KxTabOfMarchingCase table(16);
  // The test keeps ownership of both cases, so the table must not release them when it is
  // destroyed.
  auto first = std::make_unique<KxMarchingTetraCase>(1, 5);
  auto second = std::make_unique<KxMarchingTetraCase>(2, 5);
  EXPECT_EQ(table.addMC(first.get()), first.get());
  testing::internal::CaptureStdout();
  EXPECT_EQ(table.addMC(second.get()), second.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "KxTabOfMarchingCase::addMC ,   1 : error caseId   5 already set !!!\n");
  EXPECT_EQ(table.getMCcase(5), first.get());
  EXPECT_EQ(table.getCounter(), 2);
  EXPECT_EQ(table.getMCcase(4), nullptr);
  // Id 16 is one past the last slot of this table; such lookups give null.
  EXPECT_EQ(table.getMCcase(16), nullptr);
  EXPECT_EQ(table.getMCcase(255), nullptr);
}

TEST(KxTabOfMarchingCase, AddBothStoresTheComplement) {
  KxTabOfMarchingCase table(32);
  // Allocated with new because deleteCases releases the stored cases below.
  auto* c = new KxMarchingPyramidCase(2, 16);
  c->setEdgeStripSet({4, 5, 7, 6});
  EXPECT_EQ(table.addMCBoth(c), c);
  EXPECT_EQ(table.getCounter(), 2);
  ASSERT_NE(table.getMCcase(15), nullptr);
  // The complement of id 16 among the 32 is 31 - 16 = 15. Its face keeps the first edge and
  // reverses the rest, (4,5,7,6) to (4,7,6,5), which turns the winding round.
  EXPECT_EQ(table.getMCcase(15)->getEdgeFaceSet(), (std::vector<std::int32_t>{4, 7, 6, 5}));
  // A copy shares the cases; only one of the tables may release them.
  KxTabOfMarchingCase copy(table);
  EXPECT_EQ(copy.getMCcase(16), c);
  EXPECT_EQ(copy.getCounter(), 2);
  // From here on neither c nor the cases seen through copy may be dereferenced.
  table.deleteCases();
  EXPECT_EQ(table.getMCcase(16), nullptr);
  EXPECT_EQ(table.getMCcase(15), nullptr);
}

TEST(KxTabOfMarchingCase, RefusedComplementIsReleasedAndIdsBeyondTheTableAreIgnored) {
  KxTabOfMarchingCase table(16);
  // These cases live on the stack, so deleteCases must not be called on this table.
  KxMarchingTetraCase full(0, 15);
  KxMarchingTetraCase empty(0, 0);
  table.addMC(&full);
  testing::internal::CaptureStdout();
  table.addMCBoth(&empty);  // its complement, id 15, is refused (and released: no leak)
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "KxTabOfMarchingCase::addMC ,   2 : error caseId  15 already set !!!\n");
  EXPECT_EQ(table.getMCcase(15), &full);
  EXPECT_EQ(table.getMCcase(0), &empty);
  KxMarchingHexaCase tooLarge(0, 200);
  EXPECT_EQ(table.addMC(&tooLarge), &tooLarge);
  // The four are full, empty, the refused complement and the case whose id is too large; a null
  // argument is not counted.
  EXPECT_EQ(table.getCounter(), 4);
  EXPECT_EQ(table.addMC(nullptr), nullptr);
  EXPECT_EQ(table.getCounter(), 4);
}

}  // namespace test_kx_tab_of_marching_case
