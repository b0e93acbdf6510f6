// AFX_VERIFY: a check of the class library's usage rules that stays on in every build.
#pragma once

#include <cstdio>
#include <cstdlib>

// Misuse of the library by the program (running a dialog twice at once, a
// second application object, ...) is a programming fault: it is reported
// and the process is aborted, also in release builds.
#define AFX_VERIFY(condition, message)                                                              \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "class library misuse: %s (%s:%d)\n", message, __FILE__, __LINE__); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)
