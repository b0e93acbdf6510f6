// The program's own compiled resources (Setup.rc as a .res stream), embedded in the executable.
#pragma once

#include <cstddef>

const unsigned char* VelSetupResData();
size_t VelSetupResSize();
