// Boxes and points on a 16-step grid over an octree leaf, packed in 32 bits and compared at once.
#pragma once

#include <cstdint>

// A step is 0 to 15 per axis, in a 5-bit lane whose top bit is a guard: a box code holds the
// lower steps in bits 0 to 14 and the upper ones in bits 15 to 29, a point code its steps in
// bits 0 to 14. Steps come from one non-decreasing map of coordinates per leaf, so a point whose
// step lies outside a box's steps on some axis lies outside the box itself.
struct KxCellOctreeLeafCode {
  // Every step of a box that holds any point of the leaf.
  static constexpr std::uint32_t s_whole = (15u | 15u << 5 | 15u << 10) << 15;

  static std::uint32_t box(const int lo[3], const int hi[3]) { return lanes(lo) | lanes(hi) << 15; }
  static std::uint32_t point(const int step[3]) { return lanes(step); }

  // Whether lo <= step <= hi on every axis: subtracting a lane from a guarded lane borrows its
  // guard exactly when the lane is larger.
  static bool mayHold(std::uint32_t box, std::uint32_t point) {
    constexpr std::uint32_t guards = 0x4210u;
    const std::uint32_t lo = box & 0x7fffu, hi = box >> 15;
    return (((point | guards) - lo) & ((hi | guards) - point) & guards) == guards;
  }

  // The step of a quantised coordinate q in a leaf whose tile starts at origin (same units) and
  // spans 16 << shift of them; clamped to 0..15.
  static int step(int q, int origin, int shift) {
    if (q <= origin) return 0;
    const int s = (q - origin) >> shift;
    return s < 15 ? s : 15;
  }

 private:
  static std::uint32_t lanes(const int s[3]) {
    return static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 5 |
           static_cast<std::uint32_t>(s[2]) << 10;
  }
};
