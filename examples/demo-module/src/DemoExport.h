// How the demo's libraries export their functions: from a Windows DLL, the COM entry points
// (DllRegisterServer) with the COM calling convention; from a shared object, by visibility.
#pragma once

#if defined(_WIN32)
#define DEMO_EXPORT __declspec(dllexport)
#define DEMO_STDAPI __stdcall
#else
#define DEMO_EXPORT __attribute__((visibility("default")))
#define DEMO_STDAPI
#endif
