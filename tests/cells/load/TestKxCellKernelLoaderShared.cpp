// The loaded shared library, checked before any other call into it: complete marching tables,
// their polygon totals, golden edge lists, the quadratic kernels' flags and generated tables, and
// nothing written to standard output at load.
//
// The checks run in a child copy of this program whose standard output is a pipe from its start,
// so anything the library prints while it is loaded would be seen.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "KernelAccess.h"
#include "MarchingExamples.h"
#include "MarchingTableChecks.h"
#include "QuadraticTableChecks.h"
#include "cells/KxTabOfMarchingCase.h"

extern char** environ;

namespace {

const char* const kChildVariable = "GRIDLUX_LOAD_CHECK_CHILD";

// Reports failures of the child on standard error, leaving standard output untouched.
class StderrFailures : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& r) override {
    if (r.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                   r.message());
    }
  }
};

void expectComplete(const char* name, const KxTabOfMarchingCase* t, std::size_t n) {
  ASSERT_NE(t, nullptr) << name;
  EXPECT_EQ(t->getNumSlots(), n) << name;
  EXPECT_EQ(t->getCounter(), static_cast<int>(n)) << name;
  for (std::size_t id = 0; id < n; ++id) {
    EXPECT_NE(t->getMCcase(static_cast<unsigned char>(id)), nullptr) << name << " case " << id;
  }
}

}  // namespace

// Child side, in this order, before anything else calls the library.
TEST(LoadedLibrary, TablesAreCompleteAndFlagsSet) {
  expectComplete("hexahedron", HexaAccess::table(), 256);
  expectComplete("tetrahedron", TetraAccess::table(), 16);
  expectComplete("pyramid", PyramidAccess::table(), 32);
  expectComplete("wedge", WedgeAccess::table(), 64);
  EXPECT_TRUE(KxHexahedronCellExtract::s_isInit);
  EXPECT_TRUE(KxTetrahedronCellExtract::s_isInit);
  EXPECT_TRUE(KxPyramidCellExtract::s_isInit);
  EXPECT_TRUE(KxWedgeCellExtract::s_isInit);
  quadratic_checks::expectFlagsSet();
  quadratic_checks::expectTablesComplete();
}

TEST(LoadedLibrary, QuadraticInitClassAgainChangesNothing) {
  quadratic_checks::expectInitClassAgainChangesNothing();
}

TEST(LoadedLibrary, PolygonTotalsAndInvariants) {
  using namespace marching_checks;
  checkTable(hexahedron(), &KxHexahedronCellExtract::getIsosurfTopology, kHexaTotals);
  checkTable(tetrahedron(), &KxTetrahedronCellExtract::getIsosurfTopology, kTetraTotals);
  checkTable(pyramid(), &KxPyramidCellExtract::getIsosurfTopology, kPyramidTotals);
  checkTable(wedge(), &KxWedgeCellExtract::getIsosurfTopology, kWedgeTotals);
}

TEST(LoadedLibrary, GoldenEdgeLists) {
  for (const auto& ex : marching_examples::examples()) {
    marching_examples::EdgePairs edges;
    ex.topology(static_cast<unsigned char>(ex.caseId), edges);
    EXPECT_EQ(edges, ex.expected) << ex.cell << " case " << ex.caseId;
  }
}

// Parent side.
TEST(LoadProcess, ChildPassesAndNothingIsPrintedAtLoad) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::string variable = std::string(kChildVariable) + "=1";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(variable.data());
  env.push_back(nullptr);
  // Under an emulator (the 32-bit tests run through qemu-user) the child runs through it too.
  std::vector<std::string> command;
  if (const char* emulator = std::getenv("GRIDLUX_TEST_EMULATOR")) {
    std::istringstream words(emulator);
    for (std::string w; words >> w;) command.push_back(w);
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    ASSERT_GT(n, 0);
    command.emplace_back(path, static_cast<std::size_t>(n));
  } else {
    command.emplace_back("/proc/self/exe");
  }
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  ASSERT_EQ(spawned, 0);
  std::string out;
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(got));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child checks failed (see stderr)";
  EXPECT_EQ(out, "");
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv(kChildVariable)) {
    GTEST_FLAG_SET(filter, "LoadedLibrary.*");
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new StderrFailures);
  } else {
    GTEST_FLAG_SET(filter, "LoadProcess.*");
  }
  return RUN_ALL_TESTS();
}
