// A library several Velmorix modules share; installed once into the system directory and counted.
#include <cstdint>

#include "DemoExport.h"

extern "C" DEMO_EXPORT int32_t VelShareVersion()
{
    return 100;
}
