// One control of a dialog window drawn in the classic look from its GuiControlState.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gui/GuiControlState.h"
#include "platform/ui/gui/GuiEvent.h"

class GuiControl : public Fl_Group {
public:
    using Sink = std::function<void(const GuiEvent&)>;
    struct Font {
        std::string face = "MS Sans Serif";
        int height = 11;
        int weight = 400;
        bool italic = false;
    };

    // `originX/Y`: where the dialog's client area starts in the FLTK window.
    GuiControl(const GuiControlState& state, const Font& font, int originX, int originY, Sink sink);

    // Takes the new state and redraws.
    void Update(const GuiControlState& state);
    const GuiControlState& State() const { return m_state; }
    // Paints the control from a recorded list instead of its own look (a window the program paints).
    void SetOwnerPaint(std::function<void(int x, int y)> paint);

    void draw() override;
    int handle(int event) override;

    // The first list entry or edit line shown (scrolled), for tests.
    int TopIndex() const { return m_top; }
    // Whether a scroll bar is shown, and whether it can be used (tests).
    bool VerticalBarShown() const { return m_scroll && m_scroll->visible(); }
    bool HorizontalBarShown() const { return m_hscroll && m_hscroll->visible(); }
    bool HorizontalBarActive() const { return HorizontalBarShown() && m_hscroll->active(); }
    int LeftOffset() const { return m_left; }

private:
    void Place();
    void DrawText();
    void DrawFrame();
    void DrawPicture();
    void DrawEdit();
    void DrawList();
    void DrawPushButton();
    void DrawCheck(bool radio);
    void DrawGroupBox();
    void DrawProgress();
    void DrawComboBox();
    // Draws a Windows-1252 text with its mnemonic underlined, disabled in grey relief.
    void DrawLabel(const std::string& ansi, int x, int y, int w, int h, int align, bool prefix, bool enabled);
    void SelectFont() const;
    int LineHeight() const;
    int VisibleLines() const;
    void SyncScroll(int total);
    // A list box's scroll bars as its style and contents say: each shown when its
    // direction needs scrolling (or always, disabled, with LBS_DISABLENOSCROLL).
    void LayoutListBars(int total, int contentWidth);
    // The widest entry of a list box in pixels, its tab stops applied.
    int ListContentWidth() const;
    static void ScrollCallback(Fl_Widget* w, void* data);
    static void HScrollCallback(Fl_Widget* w, void* data);

    GuiControlState m_state;
    Font m_font;
    int m_originX, m_originY;
    Sink m_sink;
    Fl_Scrollbar* m_scroll = nullptr;
    Fl_Scrollbar* m_hscroll = nullptr;  // a list box with WS_HSCROLL
    int m_top = 0;
    int m_left = 0;  // a list box: pixels scrolled to the right
    bool m_pressed = false;
    std::function<void(int, int)> m_ownerPaint;
};
