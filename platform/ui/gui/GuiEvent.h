// One thing the user did in a GUI window, handed to the dialog manager (the GUI applies no dialog rules itself).
#pragma once

#include <string>

struct GuiEvent {
    enum class Kind {
        Click,        // a mouse click released on control `control` (buttons: the command)
        Focus,        // a mouse press put the focus on `control`
        Select,       // list box `control`: entry `index` clicked
        DoubleClick,  // list box `control`: entry `index` double-clicked
        Key,          // virtual key `key` with the modifiers
        Char,         // typed text `text` (Windows-1252) for the focused control
        Close,        // the close box of the caption
    };
    Kind kind = Kind::Key;
    int control = 0;
    int index = -1;
    int key = 0;      // Windows virtual-key code (VK_TAB, VK_RETURN, 'A' ...)
    bool shift = false;
    bool control_ = false;
    bool alt = false;
    std::string text;
};
