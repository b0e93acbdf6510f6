// The status of the last failed registry operation, kept for the error box and never reset.
#pragma once

#include <cstdint>

extern int32_t RegLastError;
