// The logical axis along which a structured or ijk mesh is sliced.
#pragma once

#include <cstdint>

/// I, J or K. Unscoped with a fixed 32-bit type, so that callers may write I or KiSliceAxis::I
/// and any 32-bit value converts to it; extractors slice nothing along a value other than 0, 1
/// or 2.
enum KiSliceAxis : std::int32_t { I = 0, J = 1, K = 2 };
