// String-table texts of the class library, read from the resource module in force.
#include "platform/afx/AfxResource.h"

#include <string>

namespace {

// Replaces every "%1" ... "%9" of `format` whose number has an insert; other
// text, and a number without an insert, stays as it is.
void FormatInserts(CString& out, const CString& format, const char* const* inserts, int count)
{
    std::string result;
    const std::string& text = format.str();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            int n = text[i + 1] - '1';
            if (n < count) {
                result += inserts[n] ? inserts[n] : "";
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    out = CString(result);
}

}  // namespace

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    const CResourceModule* resources = AfxResourceModule(module ? module : AfxGetInstanceHandle());
    std::string text;
    if (!resources || !resources->LoadString(id, text))
        return 0;
    size_t length = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    text.copy(buffer, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

bool AfxLoadString(UINT id, CString& out)
{
    return out.LoadString(id) != 0;
}

void AfxFormatString1(CString& out, UINT id, const char* insert1)
{
    CString format;
    AfxLoadString(id, format);
    const char* inserts[] = {insert1};
    FormatInserts(out, format, inserts, 1);
}

void AfxFormatString2(CString& out, UINT id, const char* insert1, const char* insert2)
{
    CString format;
    AfxLoadString(id, format);
    const char* inserts[] = {insert1, insert2};
    FormatInserts(out, format, inserts, 2);
}
