// Umbrella header: every public header of the library.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXtractedDataSet.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiAbstractMethodError.h"
#include "gridlux/KiCell.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiGridlux.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTopology.h"
#include "gridlux/KxExtractError.h"
#include "gridlux/KxTimeStamp.h"
