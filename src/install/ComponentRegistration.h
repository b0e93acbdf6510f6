// Self-registration of installed COM components: files named ".dll" or ".ocx" run their DllRegisterServer.
#pragma once

// 1 when the extension of the path's file name (from its last dot on) is
// ".dll" or ".ocx" in any letter case; otherwise 0.
int IsComponentFile(const char* path);
// Loads the file and calls its "DllRegisterServer"; 1 when that returned a
// success code (S_FALSE included), 0 for every failure. Shows nothing.
int RegisterComponent(const char* path);
