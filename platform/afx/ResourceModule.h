// A resource module: the program's own compiled resources or a language library, read from their binary forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// One control of a dialog template, as the binary DIALOG/DIALOGEX form holds it.
struct DialogItemTemplate {
    DWORD id = 0;             // as stored: a control without id has 0xFFFF (DIALOG) or 0xFFFFFFFF (DIALOGEX)
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    // "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX" for the
    // predefined classes (given by atom in the template), else the class name
    // as stored (windres writes it in capitals; compare without regard to case).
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
    bool FindIconImage(int id, std::vector<uint8_t>& image) const;  // only the resource tests read single images

    // Standard resource types (ordinals).
    static constexpr int RT_ICON_ = 3;
    static constexpr int RT_BITMAP_ = 2;
    static constexpr int RT_DIALOG_ = 5;
    static constexpr int RT_STRING_ = 6;
    static constexpr int RT_GROUP_ICON_ = 14;

    // The raw bytes of resource (type, id); of one held in several languages, the entry of the
    // user's default language, else the neutral one, else the first. False when absent.
    bool FindRaw(int type, int id, const uint8_t*& data, size_t& size) const;
    // How many resources the module holds.
    size_t Count() const { return m_entries.size(); }

    // Parses a dialog template in either binary form (DLGTEMPLATE or DLGTEMPLATEEX);
    // false when any field lies outside the data.
    static bool ParseDialog(const uint8_t* data, size_t size, DialogTemplate& out);

    // One resource: type and name (ordinal, or -1 with the name text), language,
    // and where its bytes lie in the module's own copy of the data.
    struct Entry {
        int type = -1;
        std::string typeName;
        int name = -1;
        std::string nameName;
        WORD language = 0;
        size_t offset = 0;
        size_t size = 0;
    };
    // Every resource of the module, in the order of the file.
    const std::vector<Entry>& Entries() const { return m_entries; }

    ~CResourceModule();
    CResourceModule();

private:
    // Checks every dialog template and string block, so that a module that
    // loads never fails later on a damaged template.
    bool Validate(std::string& error) const;

    std::vector<uint8_t> m_data;
    std::vector<Entry> m_entries;
};
