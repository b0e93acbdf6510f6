// CTimeSpan: the difference of two CTime values (its members are inline).
#include "platform/afx/CTimeSpan.h"
