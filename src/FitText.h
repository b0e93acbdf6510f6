// FitText: grows a dialog's fixed text to the message it shows, with the controls below it and the dialog around it.
#pragma once

#include <vector>

#include "platform/afx/CDialog.h"

// The text control `textId` of `dialog` is made as tall as its text needs
// when word-wrapped at its width in its own font (never shorter than the
// template made it); the controls `below` move down and the dialog grows by
// as much, so a message longer than the template foresaw is shown whole.
// Returns the growth in pixels (0: the text fitted). Call from OnInitDialog,
// after the text is set.
int FitTextToMessage(CDialog& dialog, int textId, const std::vector<int>& below);
