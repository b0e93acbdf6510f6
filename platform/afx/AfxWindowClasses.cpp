// The classes built on CWnd, registered with it: what CWnd hands out of them.
#include "platform/afx/AfxWindowClasses.h"

#include <memory>

#include "platform/afx/CButton.h"
#include "platform/afx/CClientDC.h"
#include "platform/afx/CDataExchange.h"
#include "platform/afx/CEdit.h"
#include "platform/afx/CListBox.h"
#include "platform/afx/CPaintDC.h"
#include "platform/afx/CProgressCtrl.h"
#include "platform/afx/CStatic.h"
#include "platform/afx/CWnd.h"
#include "platform/ui/seam/UiWindow.h"

namespace {

// The object for a control no object is bound to: of the class of its kind.
std::unique_ptr<CWnd> MakeControl(WindowKind kind)
{
    switch (kind) {
    case WindowKind::Button: return std::make_unique<CButton>();
    case WindowKind::Edit: return std::make_unique<CEdit>();
    case WindowKind::Static: return std::make_unique<CStatic>();
    case WindowKind::ListBox: return std::make_unique<CListBox>();
    case WindowKind::Progress: return std::make_unique<CProgressCtrl>();
    case WindowKind::Dialog:
    case WindowKind::MsgBox:
    case WindowKind::ComboBox:
    case WindowKind::Other: return std::make_unique<CWnd>();
    }
    // The switch names its kinds without a default, so a compiler can warn about a kind added
    // later; this return serves a value outside the enumerators.
    return std::make_unique<CWnd>();
}

std::unique_ptr<CDC> MakeClientDC(CWnd* window)
{
    return std::make_unique<CClientDC>(window);
}

// A null `dc` gives false, since dynamic_cast of a null pointer yields null.
bool IsClientDC(const CDC* dc)
{
    return dynamic_cast<const CClientDC*>(dc) != nullptr;
}

// The local object is the whole work: painting runs through its constructor and destructor, so it
// needs a name to live to the end of the block.
void Paint(CWnd* window)
{
    CPaintDC dc(window);
}

BOOL Exchange(CWnd& window, BOOL saveAndValidate)
{
    CDataExchange dx(&window, saveAndValidate);
    window.DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

// The entries are positional and must follow the member order of CWndClasses. The table has static
// storage because CWnd is handed its address, not a temporary.
constexpr CWndClasses kClasses{MakeControl, MakeClientDC, IsClientDC, Paint, Exchange};

}  // namespace

void AfxRegisterWindowClasses()
{
    CWnd::RegisterClasses(&kClasses);
}
