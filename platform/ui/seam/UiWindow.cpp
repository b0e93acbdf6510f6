// The read-only window view: look-ups among a dialog's controls.
#include "platform/ui/seam/UiWindow.h"

#include <cctype>

#include "platform/win/WinUserTypes.h"

// Answers a backend's questions about a window from its fields alone, scanning a dialog's children
// in template order, so that the first match wins and null or 0 means none.
UiWindow* UiWindow::FindChild(int id) const
{
    for (UiWindow* child : children) {
        if (child->controlId == id)
            return child;
    }
    return nullptr;
}

UiWindow* UiWindow::DefaultButton() const
{
    for (UiWindow* child : children) {
        if (child->kind == WindowKind::Button && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return child;
    }
    return nullptr;
}

bool UiWindow::IsPushButton() const
{
    const DWORD type = style & BS_TYPEMASK;
    return kind == WindowKind::Button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool UiWindow::IsRadioButton() const
{
    const DWORD type = style & BS_TYPEMASK;
    return kind == WindowKind::Button && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

char UiWindow::Mnemonic() const
{
    if (kind == WindowKind::Static && (style & SS_NOPREFIX))
        return 0;
    // The loop stops one short of the end, so a trailing '&' names no letter.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // A doubled ampersand is a literal one, so both are skipped: "A&&B &Copy" gives 'C', and
        // "A&&B" gives 0.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}
