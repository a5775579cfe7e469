// Cell extraction of structured volume meshes.
#pragma once

#include "surface/KxCellExtractBlock.h"

using KxCellExtractIjk = KxCellExtractBlock<3>;
