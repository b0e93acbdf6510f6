// The demo module's component: a shared object the setup registers after copying it.
#include <cstdint>

// The component has no class factory of its own on this machine: registration
// succeeds and leaves nothing behind, so a removal leaves the machine as it was.
extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer()
{
    return 0;  // S_OK
}

extern "C" __attribute__((visibility("default"))) int32_t DllUnregisterServer()
{
    return 0;  // S_OK
}

// What the host application would call to start the module's commands.
extern "C" __attribute__((visibility("default"))) const char* DemoCommandName()
{
    return "DEMO";
}
