// Exception thrown by an extractor handed an input it cannot use (a data set with the wrong binding).
#pragma once

#include "gridlux/Export.h"

/// Thrown by value after a one-line message has been written to standard output.
class GRIDLUX_API KxExtractError {};
