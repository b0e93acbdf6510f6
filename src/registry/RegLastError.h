// The status of the last failed registry operation, kept for the error box and never reset.
#pragma once

#include <atomic>
#include <cstdint>

// Written by whichever thread fails a registry operation (the user-interface
// thread or the registry worker), read by the error box: one atomic word.
extern std::atomic<int32_t> RegLastError;
// Counts the registry failures (every write of RegLastError by CRegistry), so that the error box
// can tell whether the registry's status belongs to the failure it reports or to an earlier one.
extern std::atomic<uint32_t> RegFailureCount;

// Records a failed registry status: RegLastError and RegFailureCount.
inline void NoteRegistryFailure(int32_t status)
{
    RegLastError = status;
    ++RegFailureCount;
}
