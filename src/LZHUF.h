// The decoder of the package's compressed member streams ("ZR", NUL, 4-byte size, LZHUF bit stream).
#pragma once

#include <cstdint>

#include "platform/win/Crt.h"

// Decodes `storedSize` bytes of `input` (positioned at the member) into `output`
// (seeked to its start). 0 on success, 1 when the signature does not match.
// Not re-entrant: the decoder's state is module storage.
[[nodiscard]] int LzhufDecode(crt::FILE* input, crt::FILE* output, uint32_t storedSize);
