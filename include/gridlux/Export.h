// Symbol export macro of the GridluxExtractor shared library.
#pragma once

#if defined(GRIDLUX_BUILDING)
#define GRIDLUX_API __attribute__((visibility("default")))
#else
#define GRIDLUX_API
#endif
