// CButton: a push button, check box or radio button of a dialog (its members are inline).
#include "platform/afx/CButton.h"
