// The status of the last failed registry operation, kept for the error box and never reset.
#pragma once

#include <atomic>
#include <cstdint>

// Written by whichever thread fails a registry operation (the user-interface
// thread or the registry worker), read by the error box: one atomic word.
extern std::atomic<int32_t> RegLastError;
