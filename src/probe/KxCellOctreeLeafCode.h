// Boxes and points on a 16-step grid over an octree leaf, packed in 32 bits and compared at once.
#pragma once

#include <cstdint>

// A step is 0 to 15 per axis, in a 5-bit lane whose top bit is a guard: a box code holds the
// lower steps in bits 0 to 14, the upper ones in bits 15 to 29 and in bit 30 whether its steps
// were taken from the exact bounds; a point code holds its steps in bits 0 to 14. Steps come
// from one non-decreasing map of coordinates per leaf, so a point whose step lies outside a box's
// steps on some axis lies outside the box, and one whose step lies strictly between the steps of
// exact bounds on every axis lies inside it.
struct KxCellOctreeLeafCode {
  // Every step of a box that holds any point of the leaf (not exact).
  static constexpr std::uint32_t s_whole = (15u | 15u << 5 | 15u << 10) << 15;

  static std::uint32_t box(const int lo[3], const int hi[3], bool exact) {
    return lanes(lo) | lanes(hi) << 15 | (exact ? s_exact : 0u);
  }
  static std::uint32_t point(const int step[3]) { return lanes(step); }

  // Whether lo <= step <= hi on every axis: subtracting a lane from a guarded lane borrows its
  // guard exactly when the lane is larger.
  static bool mayHold(std::uint32_t box, std::uint32_t point) {
    const std::uint32_t lo = box & 0x7fffu, hi = (box >> 15) & 0x7fffu;
    return (((point | s_guards) - lo) & ((hi | s_guards) - point) & s_guards) == s_guards;
  }

  // Whether the box is exact and lo < step < hi on every axis.
  static bool surelyHolds(std::uint32_t box, std::uint32_t point) {
    constexpr std::uint32_t ones = 1u | 1u << 5 | 1u << 10;
    const std::uint32_t lo = box & 0x7fffu, hi = (box >> 15) & 0x7fffu;
    return (box & s_exact) != 0 && (((point | s_guards) - lo - ones) &
                                    ((hi | s_guards) - point - ones) & s_guards) == s_guards;
  }

  // The step of a quantised coordinate q in a leaf whose tile starts at origin (same units) and
  // spans 16 << shift of them; clamped to 0..15.
  static int step(int q, int origin, int shift) {
    if (q <= origin) return 0;
    const int s = (q - origin) >> shift;
    return s < 15 ? s : 15;
  }

 private:
  static constexpr std::uint32_t s_guards = 0x4210u;
  static constexpr std::uint32_t s_exact = 1u << 30;

  static std::uint32_t lanes(const int s[3]) {
    return static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 5 |
           static_cast<std::uint32_t>(s[2]) << 10;
  }
};
