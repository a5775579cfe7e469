// The id that stands for no cell.
#pragma once

#include <cstddef>

#include "framework/KxTriplet.h"

// A cell id or index of UNDEFINED_ID means no cell; KxTriplet::undefined() holds it three times.
constexpr std::size_t UNDEFINED_ID = KxTriplet::UNDEFINED_ID;
