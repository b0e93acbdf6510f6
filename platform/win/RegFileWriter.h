// Registry files written as the registry editor writes them: a key and its subtree exported as text.
#pragma once

#include <string>
#include <string_view>

namespace win {

// The key (and its subtree) as text in the editor's version 5 layout, as
// UTF-8 lines ending in "\n": header, blank line, each key with its values in
// enumeration order and a blank line after it. An empty path exports every
// root (HKEY_CLASSES_ROOT is part of HKEY_LOCAL_MACHINE). Long hex data are
// wrapped with "\" and a two-space indent at the editor's width.
bool ExportRegText(const std::string& keyPath, std::string& text, std::string& error);
// Export text as the editor writes its files: UTF-16LE with byte-order mark and CR LF.
std::string EncodeRegFile(std::string_view utf8Text);

}  // namespace win
