// Class ids as text ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}") and back, the same on both platforms.
#include "platform/win/WinCom.h"

#include <cstdio>
#include <string>

namespace {

// Turns class ids into text and back without any system call. GuidFromText checks the braces,
// hyphens and digits, gathers 16 bytes and fills the caller's GUID only once everything has
// matched. TextFromGuid writes the same form with upper-case digits, while reading takes either
// case.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

namespace win {

bool GuidFromText(const std::string& text, GUID& guid)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    // The size check above keeps text[at + 1] within the text throughout the loop.
    unsigned char bytes[16];
    size_t at = 1;
    for (int i = 0; i < 16; ++i) {
        // Hyphens follow bytes 4, 6, 8 and 10: the first at 1 + 4 * 2 = 9.
        if (at == 9 || at == 14 || at == 19 || at == 24) {
            if (text[at] != '-')
                return false;
            ++at;
        }
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
        at += 2;
    }
    if (at != 37)
        return false;
    // The digits run from the highest byte down, so "01020304" gives 0x01020304 on any host byte
    // order.
    guid.Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return true;
}

std::string TextFromGuid(const GUID& guid)
{
    // 38 characters and the terminating null fit.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

}  // namespace win
