// A message box in the GUI: icon, text and the buttons its MB_ flags ask for, laid out as the system does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gui/GuiDialogWindow.h"

class GuiMessageBox {
public:
    struct Button {
        int id;            // IDOK ... IDNO
        std::string text;  // Windows-1252, with its "&" mnemonic
    };
    // The buttons of the MB_ type bits, in the system's order (and texts of a German system).
    static std::vector<Button> ButtonsFor(unsigned type);
    // The button that has the focus first (MB_DEFBUTTON2/3), an index into ButtonsFor.
    static int DefaultIndex(unsigned type);
    // The button Escape and the close box give, or 0 when the box has none (Yes/No, Abort/Retry/Ignore).
    static int CancelId(unsigned type);

    // Builds the window centred over `ownerX/Y/W/H` (screen coordinates).
    GuiMessageBox(const std::string& text, const std::string& caption, unsigned type, int ownerX, int ownerY,
                  int ownerW, int ownerH);
    ~GuiMessageBox();

    GuiDialogWindow& Window() { return *m_window; }
    void Show();
    // The answer once a button was chosen, 0 while none is.
    int Result() const { return m_result; }
    // The focused button's index (for tests).
    int FocusIndex() const { return m_focus; }

private:
    void OnEvent(const GuiEvent& e);
    void Choose(int id);
    void SetFocus(int index);
    void PaintIcon(int originX, int originY) const;

    std::unique_ptr<GuiDialogWindow> m_window;
    std::vector<Button> m_buttons;
    unsigned m_type;
    int m_focus = 0;
    int m_result = 0;
    int m_iconX = 0, m_iconY = 0;
};
