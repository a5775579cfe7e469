// Cell extraction of structured surface meshes.
#pragma once

#include "surface/KxCellExtractBlock.h"

using KxCellExtractIj = KxCellExtractBlock<2>;
