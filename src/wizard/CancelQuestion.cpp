// The cancel question of the wizard pages.
#include "src/wizard/CancelQuestion.h"

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWnd.h"
#include "res/resource.h"

// Loads both texts on every call, so they follow the language library then in force; only IDYES
// confirms the cancel.
bool ConfirmCancel(CWnd* owner)
{
    CString text;
    CString caption;
    AfxLoadString(IDS_CANCEL_QUESTION, text);
    AfxLoadString(IDS_CAPTION_CANCEL, caption);
    return owner->MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}
