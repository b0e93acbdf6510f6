// The GUI backend's driver: the X display probe that makes it the default, and its factory.
#include "platform/ui/gui/GuiRegistration.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/ui/gui/GuiBackend.h"

namespace {

// A connect that gives up after `ms` milliseconds.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, int ms)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    // Non-blocking, so connect returns at once and the wait is left to poll, which can be bounded.
    // The flag stays set; callers use the descriptor only for this attempt and then close it.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    if (connect(fd, address, length) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd p{fd, POLLOUT, 0};
    // 0 means the time ran out and -1 that poll failed; both count as no answer.
    if (poll(&p, 1, ms) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    // Writable only says that the attempt has ended, a refusal included; SO_ERROR tells whether it
    // succeeded.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool DisplayOfEnvironmentAnswers()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display && DisplayAnswers(display);
}

std::unique_ptr<UiBackend> CreateGui(const std::string& /*argument*/, std::string& error, int& exitCode)
{
    return GuiBackend::Open(error, exitCode);
}

}  // namespace

const UiDriver kGuiDriver{"gui", &DisplayOfEnvironmentAnswers, false, &CreateGui};

bool DisplayAnswers(const std::string& display)
{
    // The last colon splits the name, and atoi below stops at the dot: "host:1.0" gives host
    // "host" and number 1.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos || colon + 1 >= display.size())
        return false;
    const std::string host = display.substr(0, colon);
    const int number = std::atoi(display.c_str() + colon + 1);
    // Display n is reached by TCP at port 6000 + n, so 59535 is the highest number whose port fits
    // in 16 bits.
    if (number < 0 || number > 65535 - 6000)
        return false;
    if (host.empty() || host == "unix") {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bool ok = ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address, 1000);
        if (!ok) {
            // The server's abstract socket of the same name.
            sockaddr_un abstract{};
            abstract.sun_family = AF_UNIX;
            // An abstract name starts with a zero byte, left by the zeroed structure. The length
            // must end with the name, because trailing zeros would count as part of it: for ":0"
            // that is 1 + 17 bytes of sun_path.
            std::memcpy(abstract.sun_path + 1, path.c_str(), std::min(path.size(), sizeof abstract.sun_path - 2));
            const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            close(fd);
            // A fresh socket, since POSIX leaves the state of one unspecified after a failed
            // connect.
            const int fd2 = socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd2 < 0)
                return false;
            ok = ConnectWithin(fd2, reinterpret_cast<const sockaddr*>(&abstract), length, 1000);
            close(fd2);
            return ok;
        }
        close(fd);
        return ok;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0)
        return false;
    bool ok = false;
    // A host may resolve to several addresses; the first that accepts ends the loop, and each
    // silent one costs up to a second.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        ok = ConnectWithin(fd, a->ai_addr, a->ai_addrlen, 1000);
        close(fd);
    }
    freeaddrinfo(found);
    return ok;
}
