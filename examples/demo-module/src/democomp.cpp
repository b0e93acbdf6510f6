// The demo module's component: a shared object the setup registers after copying it.
#include <cstdint>

#include "DemoExport.h"

// The component has no class factory of its own on this machine: registration
// succeeds and leaves nothing behind, so a removal leaves the machine as it was.
extern "C" DEMO_EXPORT int32_t DEMO_STDAPI DllRegisterServer()
{
    return 0;  // S_OK
}

extern "C" DEMO_EXPORT int32_t DEMO_STDAPI DllUnregisterServer()
{
    return 0;  // S_OK
}

// What the host application would call to start the module's commands.
extern "C" DEMO_EXPORT const char* DemoCommandName()
{
    return "DEMO";
}
