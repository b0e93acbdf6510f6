// The console backend's driver: the controlling terminal (else standard input) it runs on.
#include "platform/ui/console/ConsoleRegistration.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/ui/console/ConsoleBackend.h"

namespace {

// Always a candidate: whether the terminal can carry the interface is found out
// when it opens (ConsoleTerminal), with a message that says why not.
bool Always()
{
    return true;
}

std::unique_ptr<UiBackend> CreateConsole(const std::string& /*argument*/, std::string& error, int& exitCode)
{
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    bool owns = true;
    if (fd < 0) {
        fd = STDIN_FILENO;
        owns = false;
    }
    return ConsoleBackend::Open(fd, owns, error, exitCode);
}

}  // namespace

const UiDriver kConsoleDriver{"console", &Always, false, &CreateConsole};
