// A resource module: the program's own compiled resources or a language library, read from their binary forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// One control of a dialog template, as the binary DIALOG/DIALOGEX form holds it.
struct DialogItemTemplate {
    DWORD id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    // "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX" for the
    // predefined classes (given by atom in the template), else the class name.
    std::string windowClass;
    std::string text;         // Windows-1252; empty when given by ordinal
    int textOrdinal = -1;     // resource id of a bitmap or icon (SS_BITMAP/SS_ICON), else -1
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string windowClass;
    std::string title;        // Windows-1252
    WORD pointSize = 0;       // 0 when the template has no DS_SETFONT
    WORD weight = 0;
    bool italic = false;
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

// A parsed set of resources. Reading never trusts the bytes: a malformed
// module fails to load (Open* returns null and sets `error`), and a lookup
// that meets bad data reports "not found".
class CResourceModule {
public:
    // From the bytes of a compiled .res file (the stream windres writes).
    static std::unique_ptr<CResourceModule> OpenRes(const uint8_t* data, size_t size, std::string& error);
    // From a resource-only PE module (a language library), the whole file's bytes.
    static std::unique_ptr<CResourceModule> OpenPe(const uint8_t* data, size_t size, std::string& error);

    bool FindDialog(int id, DialogTemplate& out) const;
    // The string as LoadStringA gives it (Windows-1252); false when the id has no string.
    bool LoadString(UINT id, std::string& out) const;
    // The bitmap resource: a BITMAPINFOHEADER, its colour table and the pixels (no file header).
    bool FindBitmap(int id, std::vector<uint8_t>& dib) const;
    // The icon group and its images, as stored (RT_GROUP_ICON, then RT_ICON by id).
    bool FindIconGroup(int id, std::vector<uint8_t>& group) const;
    bool FindIconImage(int id, std::vector<uint8_t>& image) const;

    struct Entry;
    ~CResourceModule();
    CResourceModule();

private:
    std::vector<Entry> m_entries;
};
