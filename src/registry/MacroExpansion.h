// Macro expansion: the machine-specific values that scripts and version files name as "$(NAME)".
#pragma once

#include "platform/afx/CString.h"

// The macro names, matched byte for byte and case-sensitively.
constexpr const char* MacroDest = "$(DEST)";
constexpr const char* MacroDestReg = "$(DEST_REG)";
constexpr const char* MacroAcadReg = "$(ACAD_REG)";
constexpr const char* MacroLanguage = "$(LNG)";
constexpr const char* MacroTime = "$(TIME)";
constexpr const char* MacroAcad = "$(ACAD)";
constexpr const char* MacroWindows = "$(WINDOWS)";

// Replaces every occurrence of `macro` in `text` by `value`, verbatim. The
// search goes on behind each inserted value, so a value that contains the
// macro's own name is inserted once and never expanded again. Returns a copy
// of the result.
CString ExpandMacro(CString& text, const char* macro, const char* value);
// Replaces "$(TIME)" by the current time in seconds since 1970 ("%ld"), read once per call.
CString ExpandTime(CString& text);
// A copy of `text` with "$(ACAD)" replaced by AcadDir, then "$(WINDOWS)" by SystemDir.
CString ExpandHostMacros(const CString& text);
