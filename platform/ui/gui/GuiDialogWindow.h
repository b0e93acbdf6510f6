// A top-level GUI window for one dialog (or the main window): frame, caption, recorded paint and controls.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <functional>
#include <map>
#include <string>

#include "platform/ui/gui/GuiControl.h"
#include "platform/ui/gui/GuiStyle.h"

// The window draws its own frame and caption in the classic look, so that it
// looks the same with or without a window manager (Xvfb has none): the
// FLTK window is the whole window rectangle, the client area lies inside.
// Every key and click becomes a GuiEvent for the dialog manager; the window
// itself applies no dialog rules (no own focus moves, no Enter or Escape).
class GuiDialogWindow : public Fl_Double_Window {
public:
    struct Frame {
        bool caption = true;     // a caption bar with the close box
        bool modalFrame = true;  // the raised dialog frame
    };

    // `clientX/Y/W/H`: the client area in screen coordinates. `caption` is Windows-1252.
    GuiDialogWindow(int clientX, int clientY, int clientW, int clientH, const std::string& caption, Frame frame,
                    const GuiControl::Font& font, GuiControl::Sink sink);

    GuiControl* AddControl(const GuiControlState& state);
    GuiControl* Control(int id) const;
    // Every control, in the order they were added.
    const std::vector<GuiControl*>& Controls() const { return m_controls; }

    void SetCaption(const std::string& caption);
    void SetClientRect(int clientX, int clientY, int clientW, int clientH);
    // A disabled window (its modal child runs) takes no input and shows an inactive caption.
    void SetInputEnabled(bool enabled);
    bool InputEnabled() const { return m_enabled; }
    // Only the active window (the topmost one shown) has an active caption, as the system draws it.
    void SetActive(bool active);
    bool Active() const { return m_active; }
    // Paints the client background from the program's paint (drawn before the controls).
    void SetClientPaint(std::function<void(int originX, int originY)> paint);
    // Gives the window the X keyboard focus (a newly shown dialog takes it, as on Windows).
    void TakeKeyboardFocus();

    int ClientX() const { return m_frame.modalFrame ? GuiStyle::kFrame : 0; }
    int ClientY() const { return ClientX() + (m_frame.caption ? GuiStyle::kCaption : 0); }

    void draw() override;
    int handle(int event) override;

private:
    void DrawCaption();
    bool InCloseBox(int x, int y) const;

    std::string m_caption;
    Frame m_frame;
    GuiControl::Font m_font;
    GuiControl::Sink m_sink;
    std::vector<GuiControl*> m_controls;
    std::map<int, GuiControl*> m_byId;
    bool m_enabled = true;
    bool m_active = true;
    bool m_closePressed = false;
    std::function<void(int, int)> m_clientPaint;
};
