// CProgressCtrl: a progress bar ("msctls_progress32"); its members may be called from a worker thread.
#pragma once

#include "platform/afx/CWnd.h"

// Range 0..100 and step 10 at the start. A position is kept inside the range;
// StepIt past the upper end starts over from the lower end.
class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    // Each returns the position (or step) before.
    int SetPos(int pos);
    int SetStep(int step);
    int StepIt();
};
