// The decoder of the package's compressed member streams ("ZR", NUL, 4-byte size, LZHUF bit stream).
#pragma once

#include <cstdint>

#include "platform/win/Crt.h"

// Lines of the decoder's failure records (module "LZHUF").
constexpr int32_t LzhufSignatureLine = 694;  // the signature does not match
constexpr int32_t LzhufDamagedLine = 712;    // the stream needs bytes or bits beyond the member
constexpr int32_t LzhufWriteLine = 727;      // the output cannot be written

// Decodes `storedSize` bytes of `input` (positioned at the member) into `output`
// (seeked to its start). 0 on success; 1 when the signature does not match or the stream is
// damaged: it needs bytes or bits beyond the member, which no encoder writes; -3 when the output
// cannot be written (the system's reason stays the last error).
// After a failure the output holds part of the member at most and is for the caller to remove.
// Not re-entrant: the decoder's state is module storage.
[[nodiscard]] int LzhufDecode(crt::FILE* input, crt::FILE* output, uint32_t storedSize);
