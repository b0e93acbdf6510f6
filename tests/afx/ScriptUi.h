// Test helpers: a scripted backend installed for one test, and dialog templates built in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/AfxWin.h"
#include "platform/ui/script/ScriptBackend.h"

// Installs a scripted backend with the answers `answers` for the lifetime of the object.
class ScriptUi {
public:
    explicit ScriptUi(const std::string& answers)
    {
        std::string error;
        std::unique_ptr<ScriptBackend> backend = ScriptBackend::FromText(answers, error);
        if (!backend)
            ADD_FAILURE() << error;
        m_backend = backend.get();
        InstallUiBackend(std::move(backend));
    }
    ~ScriptUi() { InstallUiBackend(nullptr); }

    ScriptBackend& Backend() { return *m_backend; }
    const std::vector<std::string>& Lines() const { return m_backend->TranscriptLines(); }
    // The transcript lines that begin with `prefix`, in order.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines()) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        }
        return out;
    }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : Lines()) {
            if (l == line)
                return true;
        }
        return false;
    }
    std::string All() const
    {
        std::string out;
        for (const std::string& l : Lines())
            out += l + "\n";
        return out;
    }

private:
    ScriptBackend* m_backend = nullptr;
};

inline DialogItemTemplate Item(const char* cls, int id, const char* text, DWORD style = 0)
{
    DialogItemTemplate item;
    item.windowClass = cls;
    item.id = static_cast<DWORD>(id);
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
    item.x = 5;
    item.y = 5;
    item.cx = 50;
    item.cy = 14;
    return item;
}

// A dialog of 200 x 100 dialog units with OK and Cancel buttons and the given further controls.
inline DialogTemplate Template(const char* title, std::vector<DialogItemTemplate> items = {})
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    t.title = title;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    t.cx = 200;
    t.cy = 100;
    t.items = std::move(items);
    t.items.push_back(Item("BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON));
    t.items.push_back(Item("BUTTON", IDCANCEL, "Cancel"));
    return t;
}
