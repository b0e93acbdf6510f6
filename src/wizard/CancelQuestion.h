// The question every wizard page asks before it lets the user cancel the installation.
#pragma once

class CWnd;

// Message 29 with caption 30, Yes and No with the question icon, owned by `owner`; true on Yes.
bool ConfirmCancel(CWnd* owner);
