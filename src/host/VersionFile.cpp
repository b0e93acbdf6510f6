// Reading of the package's version files: one line at a time, within a fixed length.
#include "src/host/VersionFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

LineRead ReadVersionLine(crt::FILE* file, CString& line, int limit)
{
    // Room for the limit, the line feed and the terminating zero.
    std::vector<char> buffer(static_cast<size_t>(limit) + 2, '\0');
    // fgets stores at most limit + 1 characters: for 254 that is a full line and its line feed.
    if (!crt::fgets(buffer.data(), limit + 2, file))
        return crt::ferror(file) ? LineRead::Failed : LineRead::End;
    size_t length = std::strlen(buffer.data());
    if (length > 0 && buffer[length - 1] == '\n') {
        buffer[--length] = '\0';
    } else if (length > static_cast<size_t>(limit)) {
        // With a limit of 254, a 255th character that is no line feed ends up here. The rest of
        // the line stays in the stream, so a further call would start in the middle of it.
        return LineRead::TooLong;
    } else if (crt::ferror(file)) {
        return LineRead::Failed;
    }
    // Also reached by a last line that has no line feed.
    line = CString(buffer.data(), static_cast<int>(length));
    return LineRead::Read;
}

int ScanVersionNumbers(const char* text, int& major, int& minor, int& release)
{
    int* numbers[] = {&major, &minor, &release};
    for (int* number : numbers)
        *number = 0;
    const char* at = text;
    int count = 0;
    for (int* number : numbers) {
        while (IsBlank(*at))
            ++at;
        const char* digits = at;
        bool negative = false;
        if (*digits == '+' || *digits == '-') {
            negative = *digits == '-';
            ++digits;
        }
        // A sign without a digit is no number. "4 2" gives 4, 2, 0 and returns 2; "4.2" stops at
        // the point, giving 4, 0, 0 and 1.
        if (!IsDigit(*digits))
            break;
        int64_t value = 0;
        for (; IsDigit(*digits); ++digits) {
            value = value * 10 + (*digits - '0');
            // One above INT32_MAX is let through for -2147483648; the check after the sign rejects
            // it when positive. Stopping here also keeps `value` from overflowing.
            if (value > static_cast<int64_t>(INT32_MAX) + 1)
                return -1;
        }
        if (negative)
            value = -value;
        if (value > INT32_MAX || value < INT32_MIN)
            return -1;
        *number = static_cast<int>(value);
        at = digits;
        ++count;
    }
    return count;
}
