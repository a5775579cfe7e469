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
};

/// Registers a comparison; printed only when both benchmarks ran.
void addRatio(const std::string& label, const std::string& ours, const std::string& peer);

}  // namespace bench
