// Registry files (.reg) as the registry editor reads and writes them: parsing, applying and exporting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinReg.h"

namespace win {

// One value line of a file. Names and string data are Windows-1252 bytes, as
// the registry keeps them; the data are what RegSetValueEx is given.
struct RegFileValue {
    int line = 0;
    std::string name;  // empty for the default value ("@")
    bool remove = false;  // "name"=-
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// One key section: "[path]" or "[-path]", with the value lines below it.
struct RegFileKey {
    int line = 0;
    std::string path;  // the full path as written (root name, backslash, subkey path)
    bool remove = false;
    std::vector<RegFileValue> values;
};

enum class RegFileFormat {
    Regedit4,  // "REGEDIT4": 8-bit code page; hex(2)/hex(7) data in that code page
    Version5,  // "Windows Registry Editor Version 5.00": hex(1)/hex(2)/hex(7) data in UTF-16LE
};

struct RegFileDocument {
    RegFileFormat format = RegFileFormat::Version5;
    std::vector<RegFileKey> keys;
};

// Parses a whole file: UTF-16LE with its byte-order mark, UTF-8 with its
// mark, or else 8-bit Windows-1252. False with "line N: reason" in `error`
// for the first malformed line (also for text the registry's code page
// cannot hold).
bool ParseRegFile(std::string_view bytes, RegFileDocument& document, std::string& error);

// Applies a parsed file in one registry transaction: either every key and
// value of it is written (and every deletion done), or nothing is, and
// `error` says which line failed and why.
bool ApplyRegFile(const RegFileDocument& document, std::string& error);
// Parses and applies a file in one pass and one transaction, line by line, so that the memory
// it takes does not grow with the file beyond the file itself; on any malformed line or failed
// write nothing of it is written, and `error` says which line and why.
bool ImportRegFile(std::string_view bytes, std::string& error);

// The key (and its subtree) as text in the editor's version 5 layout, as
// UTF-8 lines ending in "\n": header, blank line, each key with its values in
// enumeration order and a blank line after it. An empty path exports every
// root (HKEY_CLASSES_ROOT is part of HKEY_LOCAL_MACHINE). Long hex data are
// wrapped with "\" and a two-space indent at the editor's width.
bool ExportRegText(const std::string& keyPath, std::string& text, std::string& error);
// Export text as the editor writes its files: UTF-16LE with byte-order mark and CR LF.
std::string EncodeRegFile(std::string_view utf8Text);

// Splits "ROOT\subkey" (full root names or the short forms HKLM, HKCU, HKCR,
// HKU, HKCC, any case) into the root and the subkey path.
bool SplitRegistryKeyPath(std::string_view path, HKEY& root, std::string& subkey);
// The full name of a root handle ("HKEY_LOCAL_MACHINE" ...).
const char* RegistryRootName(HKEY root);

// The system's text of a status, without its line break ("Access is denied.").
std::string StatusText(LONG status);

}  // namespace win
