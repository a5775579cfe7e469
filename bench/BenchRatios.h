// Pairs of benchmarks whose time ratio the driver prints after the run.
#pragma once

#include <string>
#include <vector>

namespace bench {

/// A Gridlux benchmark and the peer benchmark it is compared with (full benchmark names).
struct Ratio {
  std::string label;
  std::string ours;
  std::string peer;
  // Compare the times per item (the "items" counter of each benchmark) rather than per run.
  bool perItem = false;
};

/// Registers a comparison; printed only when both benchmarks ran.
void addRatio(const std::string& label, const std::string& ours, const std::string& peer);
/// The same comparison on the time per item of each benchmark.
void addRatioPerItem(const std::string& label, const std::string& ours, const std::string& peer);

}  // namespace bench
