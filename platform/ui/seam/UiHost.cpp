// The names of the dialog manager's input results, for messages and transcripts.
#include "platform/ui/seam/UiHost.h"

const char* UiInputName(UiInput result)
{
    switch (result) {
    case UiInput::Done: return "done";
    case UiInput::NoWindow: return "no such window";
    case UiInput::NotUsable: return "the dialog does not take input now";
    case UiInput::Disabled: return "disabled";
    case UiInput::Hidden: return "hidden";
    case UiInput::ReadOnly: return "read-only";
    case UiInput::WrongKind: return "not that kind of control";
    case UiInput::NoEntry: return "no such entry";
    case UiInput::Ignored: return "ignored";
    }
    return "?";
}
