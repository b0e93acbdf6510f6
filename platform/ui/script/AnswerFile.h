// The answer file of the scripted backend: what the user does, in order, on each dialog and message box.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One line of the answer file (docs/answer-file.md).
struct Answer {
    enum class Target { Dialog, Box };
    enum class Action {
        Set,     // set the text of edit `control` to `text`, as typed
        Select,  // select the entry `text` (or `index`) of list box `control`
        DoubleClick,  // select it and double-click it (LBN_DBLCLK)
        Check,   // set check box `control` to `index` (0, 1, 2) by clicking it
        Click,   // click button `control`
        Enter,   // the Enter key: the focused push button, else the default button
        Escape,  // the Escape key: the Cancel command
        Close,   // the close box: WM_CLOSE
        Focus,   // click into control `control` (it gets the focus)
        Key,     // the key `key` (a UiKey), with Shift when `shift`
        Mnemonic,  // Alt + `letter`
        Press,   // a message box: press `button`
    };
    int line = 0;            // line number in the file, from 1
    std::string source;      // the line as written
    Target target = Target::Dialog;
    int dialogId = 0;        // Dialog: the template id
    std::optional<std::string> boxText;     // Box: a part of its text (Windows-1252)
    std::optional<std::string> boxCaption;  // Box: a part of its caption (Windows-1252)
    Action action = Action::Click;
    int control = 0;
    std::string text;        // Windows-1252
    int index = -1;          // Select by index (-1: by text); Check state
    int button = 0;          // Press: IDOK ... IDNO
    int key = 0;             // Key: the UiKey as a number
    bool shift = false;      // Key: with Shift
    char letter = 0;         // Mnemonic: the letter, upper case
    // "after N [CTRL]": carried out once the dialog has had N status updates
    // (of control `afterControl` only, when it is not 0).
    int afterUpdates = 0;
    int afterControl = 0;
    // "when ID": carried out only while a dialog of template ID is shown (0: no such condition).
    int whenDialog = 0;
};

// The largest answer file read (a larger one, or one that never ends, is refused).
constexpr size_t kMaxAnswerFileSize = 1024 * 1024;

// Reads an answer file of at most kMaxAnswerFileSize bytes; false with `error` otherwise
// (missing, a directory, larger, or endless such as /dev/zero or a pipe that keeps writing).
bool ReadAnswerFile(const std::string& path, std::string& content, std::string& error);

// Parses the whole file; on the first bad line returns false with `error`
// naming its line number. Texts are UTF-8 in the file and Windows-1252 here.
bool ParseAnswerFile(const std::string& content, std::vector<Answer>& answers, std::string& error);

// "OK" ... "NO" for a button id, "?" for another.
const char* ButtonName(int id);
