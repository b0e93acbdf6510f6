// UTF-16 to Windows-1252 as the system converts texts for an ANSI program, with its best-fit mapping.
#pragma once

#include <cstddef>
#include <string>

// The Windows-1252 text of `length` UTF-16 units. A character the code page holds is kept; one it
// lacks becomes its best fit where the system has one (a Latin letter without its diacritics,
// "Ď" to "D"; a fullwidth form to its ASCII character, "＂" to '"'; a typographic space, dash or
// prime to its plain one), else "?". A character outside the basic plane gives one "?" for each
// of its two units, as does an unpaired surrogate for its one.
std::string AnsiFromUtf16BestFit(const char16_t* text, size_t length);
