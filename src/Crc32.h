// CRC-32 (the polynomial of zip and PNG, reflected 0xEDB88320) over byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of `data` continued from `crc` (0 to begin): Crc32(Crc32(0, a), b) is the CRC of a then b.
uint32_t Crc32(uint32_t crc, const void* data, size_t size);
