// Heap accounting for the benchmarks: malloc and its siblings are interposed in the benchmark
// program, so every block that Gridlux, the peer library and the C++ run time allocate through
// them is counted (glibc only; memory that an allocator maps by itself is not). Blocks are counted
// only during a measurement: outside it the interposed functions cost one relaxed load, so that
// timed loops do not pay for shared counters, which threads allocating at once contend for.
// First runs are measured in a new process of this program (posix_spawn of /proc/self/exe with
// fixed arguments): a fork of a process whose TBB workers are running would leave the child a
// thread pool it cannot use.
#include "BenchMemory.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>

extern char** environ;

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<bool> s_counting{false};
// Bytes allocated minus bytes freed since the measurement started, and their maximum.
std::atomic<long long> s_inUse{0};
std::atomic<long long> s_peak{0};

void* counted(void* p) {
  if (p != nullptr && s_counting.load(std::memory_order_relaxed)) {
    const long long now = s_inUse.fetch_add(static_cast<long long>(malloc_usable_size(p)),
                                            std::memory_order_relaxed) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = s_peak.load(std::memory_order_relaxed);
    while (now > peak && !s_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
  }
  return p;
}

void uncount(void* p) {
  if (p != nullptr && s_counting.load(std::memory_order_relaxed)) {
    s_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  }
}

// A "Vm...:" line of /proc/self/status in kB, -1 when unreadable.
long long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stoll(line.substr(prefix.size()));
  }
  return -1;
}

std::map<std::string, bench::FirstRunSetup>& firstRunSetups() {
  static std::map<std::string, bench::FirstRunSetup> setups;
  return setups;
}

std::map<std::string, bench::FirstRun>& measuredFirstRuns() {
  static std::map<std::string, bench::FirstRun> runs;
  return runs;
}

// The line a measuring process writes: "first run: <resident MB> <heap MB>".
constexpr const char* kFirstRunLine = "first run: ";

// Runs this program on name and reads its line; negative figures when it fails.
bench::FirstRun spawnFirstRun(const std::string& name) {
  bench::FirstRun result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string program = "/proc/self/exe", option = bench::kFirstRunOption, argument = name;
  char* argv[] = {&program[0], &option[0], &argument[0], nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  if (spawned != 0) return result;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::size_t line = text.rfind(kFirstRunLine);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line == std::string::npos) return result;
  double resident = -1.0, heap = -1.0;
  if (std::sscanf(text.c_str() + line + std::string(kFirstRunLine).size(), "%lf %lf", &resident,
                  &heap) == 2) {
    result.residentMb = resident;
    result.heapMb = heap;
  }
  return result;
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) { return counted(__libc_malloc(n)); }
void* calloc(std::size_t n, std::size_t s) { return counted(__libc_calloc(n, s)); }
void free(void* p) {
  uncount(p);
  __libc_free(p);
}
void* realloc(void* p, std::size_t n) {
  uncount(p);
  void* q = __libc_realloc(p, n);
  if (q == nullptr && n != 0) return counted(p);  // p is still allocated
  return counted(q);
}
void* memalign(std::size_t a, std::size_t n) { return counted(__libc_memalign(a, n)); }
void* aligned_alloc(std::size_t a, std::size_t n) { return counted(__libc_memalign(a, n)); }
int posix_memalign(void** out, std::size_t a, std::size_t n) {
  void* p = counted(__libc_memalign(a, n));
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t n) { return counted(__libc_memalign(4096, n)); }

}  // extern "C"

namespace bench {

double peakHeapMegabytes(const std::function<void()>& f) {
  s_inUse.store(0);
  s_peak.store(0);
  s_counting.store(true);
  f();
  s_counting.store(false);
  return static_cast<double>(s_peak.load()) / (1024.0 * 1024.0);
}

PeakResident::PeakResident() {
  malloc_trim(0);  // free heap pages held from earlier runs would otherwise be reused unseen
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";  // resets VmHWM to the current resident size
  clear.close();
  if (clear.fail()) return;
  m_startKb = statusKb("VmRSS");
}

double PeakResident::megabytes() const {
  if (m_startKb < 0) return -1.0;
  const long long peakKb = statusKb("VmHWM");
  if (peakKb < 0) return -1.0;
  return static_cast<double>(peakKb - m_startKb) / 1024.0;
}

void addFirstRun(const std::string& name, FirstRunSetup setup) {
  firstRunSetups()[name] = std::move(setup);
}

FirstRun measureFirstRun(const std::string& name) {
  auto it = measuredFirstRuns().find(name);
  if (it == measuredFirstRuns().end())
    it = measuredFirstRuns().emplace(name, spawnFirstRun(name)).first;
  return it->second;
}

const std::map<std::string, FirstRun>& firstRuns() { return measuredFirstRuns(); }

int firstRunMain(const char* name) {
  const auto it = firstRunSetups().find(name);
  if (it == firstRunSetups().end()) {
    std::fprintf(stderr, "%s: no first run named %s\n", kFirstRunOption, name);
    return 2;
  }
  const std::function<void()> run = it->second();
  const PeakResident resident;
  const double heap = peakHeapMegabytes(run);
  const double megabytes = resident.megabytes();
  std::printf("%s%.3f %.3f\n", kFirstRunLine, megabytes, heap);
  std::fflush(stdout);
  // The meshes and the libraries' pools are left to the system.
  _exit(0);
}

}  // namespace bench
