// CString, CStringArray: the text operations the program uses.
#include "platform/afx/CString.h"

#include "platform/afx/ResourceHandles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Implements the text operations that need more than one line, all on the byte string in m_text.
// The searches turn the library's "not found" into -1, and the cutting methods clamp their
// arguments to the text, so an out-of-range count shortens the result. Format passes its arguments
// to FormatV, which measures before it writes. GetBuffer hands out the characters themselves for
// writing and relies on a later ReleaseBuffer to restore the right length.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

int CString::CompareNoCase(const char* text) const
{
    const char* a = m_text.c_str();
    const char* b = text ? text : "";
    // The unequal test comes first, so a shorter text ends the loop at its NUL: "ab" against "ABC"
    // compares 0 with 'c' and gives -1.
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(AsciiLower(*a));
        const unsigned char cb = static_cast<unsigned char>(AsciiLower(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CString::Find(char c, int start) const
{
    // A start equal to the length is allowed and finds nothing.
    if (start < 0 || static_cast<size_t>(start) > m_text.size())
        return -1;
    const size_t at = m_text.find(c, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const
{
    const size_t at = m_text.rfind(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const char* characters) const
{
    const size_t at = m_text.find_first_of(characters ? characters : "");
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    // Clamping first keeps substr from throwing: Mid(9) of "abc" starts at 3 and gives an empty
    // text.
    first = std::clamp(first, 0, GetLength());
    return CString(m_text.substr(static_cast<size_t>(first)));
}

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // The count is limited to what is left behind first: Mid(2, 5) of "abcd" gives "cd".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // writing pass.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        m_text.clear();
        return;
    }
    // One byte more than needed, because vsnprintf also writes a closing NUL; the resize below
    // drops it again.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    // The text is replaced only now, so an argument may point into this string's own old text.
    m_text = std::move(out);
}

char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        m_text.resize(std::strlen(m_text.c_str()));
    else
        m_text.resize(std::min(static_cast<size_t>(newLength), m_text.size()));
}

int CString::LoadString(unsigned int id)
{
    // Emptied first, so that a failed lookup leaves no old text behind.
    Empty();
    const CResourceModule* resources = AfxResourceModule(AfxGetResourceHandle());
    std::string text;
    if (!resources || !resources->LoadString(id, text))
        return 0;
    *this = CString(text);
    return 1;
}
