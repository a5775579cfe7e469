// The process-wide modification counter.
#include "gridlux/KxTimeStamp.h"

std::atomic<std::size_t> KxTimeStamp::s_timeStamp{0};
