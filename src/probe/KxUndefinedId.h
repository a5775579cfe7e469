// The id that stands for no cell.
#pragma once

#include <cstddef>
#include <cstdint>

// A cell id or index of UNDEFINED_ID means no cell.
constexpr std::size_t UNDEFINED_ID = SIZE_MAX;
