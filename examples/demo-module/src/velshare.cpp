// A library several Velmorix modules share; installed once into the system directory and counted.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t VelShareVersion()
{
    return 100;
}
