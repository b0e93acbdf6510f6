// Storage of the last failed registry status.
#include "src/registry/RegLastError.h"

std::atomic<int32_t> RegLastError{0};
std::atomic<uint32_t> RegFailureCount{0};
