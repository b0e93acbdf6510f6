// What the GUI shows of one control: a plain copy of the window's state, in the terms the widgets draw.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/gui/GuiImage.h"

struct GuiControlState {
    enum class Kind {
        Text,        // static text
        Picture,     // static bitmap or icon
        Frame,       // static black frame or rectangle
        Edit,
        ListBox,
        PushButton,
        CheckBox,
        RadioButton,
        GroupBox,
        Progress,
        ComboBox,    // a drop-down list: its field with the chosen entry and the arrow button
        Other,       // a class the library does not draw: a plain rectangle
    };
    Kind kind = Kind::Other;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;  // client coordinates of the dialog
    std::string text;                           // Windows-1252
    bool enabled = true;
    bool visible = true;
    bool focused = false;

    // Text.
    int align = 0;            // 0 left, 1 centre, 2 right
    bool noPrefix = false;    // "&" is shown as it is
    // Edit.
    bool multiLine = false;
    bool readOnly = false;
    bool border = false;      // a sunken client edge (edits, list boxes)
    bool vscroll = false;     // WS_VSCROLL
    bool hscroll = false;     // WS_HSCROLL (list boxes)
    bool scrollAlways = false;  // a list box's bars stay (disabled) when nothing needs scrolling (LBS_DISABLENOSCROLL)
    int selStart = 0, selEnd = 0;
    // List box.
    std::vector<std::string> items;
    int selection = -1;
    std::vector<int> tabStops;  // pixels from the item's left edge
    // Buttons.
    bool isDefault = false;   // the dialog's default push button, drawn with its black frame
    bool multiLineButton = false;
    bool flat = false;
    int check = 0;            // 0 unchecked, 1 checked, 2 indeterminate
    // Progress bar.
    int rangeLower = 0, rangeUpper = 100, pos = 0;
    // Picture.
    GuiImage image;
};
