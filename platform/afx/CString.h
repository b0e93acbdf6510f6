// CString, CStringArray and CStringList: the class library's text types (bytes in Windows-1252).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>
#include <list>

// Holds the text and byte containers as thin layers over std::string, std::vector and std::list,
// with int sizes and indexes in place of size_t. CString treats a null pointer as empty text in
// its one-pointer constructor, assignments, comparisons and joins, so callers need no check of
// their own there. The array classes reach their elements through at(), which throws
// std::out_of_range for a bad index. Each container holds copies of what is added to it.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    // Takes exactly length bytes, NULs included, and does not look for an end. Unlike the
    // constructor above it has no replacement for a null text.
    CString(const char* text, int length) : m_text(text, static_cast<size_t>(length)) {}
    CString(char c, int count = 1) : m_text(static_cast<size_t>(count), c) {}
    CString(const std::string& text) : m_text(text) {}

    // Counts bytes, including any NUL inside the text, so it can be larger than strlen of the same
    // text.
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // A negative index turns into a huge size_t and fails the bounds check of at() like one past
    // the end.
    char GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }
    void SetAt(int index, char c) { m_text.at(static_cast<size_t>(index)) = c; }
    char operator[](int index) const { return GetAt(index); }

    // The pointer goes into m_text: it is good only until the text is changed or the object ends.
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    CString& operator=(const char* text) { m_text = text ? text : ""; return *this; }
    CString& operator+=(const CString& other) { m_text += other.m_text; return *this; }
    CString& operator+=(const char* text) { if (text) m_text += text; return *this; }
    CString& operator+=(char c) { m_text += c; return *this; }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_text + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_text); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_text + b); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    // Orders by byte value, so "Z" comes before "a"; together with == this makes the class usable
    // as a sorted key.
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

    int Compare(const char* text) const { return m_text.compare(text ? text : ""); }
    // Compares without regard to the case of ASCII letters.
    int CompareNoCase(const char* text) const;

    // Index of the first occurrence at or after `start`, or -1.
    int Find(char c, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* characters) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;  // only the tests cut with a count

    // The string-table text `id` of the resource module in force; FALSE (and empty) when it has none.
    int LoadString(unsigned int id);

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    // Direct access to a buffer of at least `minLength` characters; ReleaseBuffer
    // cuts the text at its first NUL (or at `newLength` when that is not -1).
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_text;
};

// An array of texts with indexes from 0. Growing it may move the elements, so a reference taken
// from it does not outlast Add or SetSize.
class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    // Gives -1 for an empty array, so a loop up to and including this index does not run at all.
    int GetUpperBound() const { return GetSize() - 1; }
    // Keeps the leading elements; added places hold empty texts, and those beyond the new size are
    // dropped.
    void SetSize(int size) { m_items.resize(static_cast<size_t>(size)); }
    void RemoveAll() { m_items.clear(); }
    // Returns the index of the new element, which is the size before the call.
    int Add(const CString& item) { m_items.push_back(item); return GetSize() - 1; }
    const CString& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    void SetAt(int index, const CString& item) { m_items.at(static_cast<size_t>(index)) = item; }
    const CString& operator[](int index) const { return GetAt(index); }
    CString& operator[](int index) { return m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<CString> m_items;
};

// A list that grows at both ends. Elements stay in place when others are added, unlike those of
// CStringArray.
class CStringList {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    void AddTail(const CString& item) { m_items.push_back(item); }
    void AddHead(const CString& item) { m_items.push_front(item); }
    void RemoveAll() { m_items.clear(); }
    // A view of the list itself, not a copy, so it follows later changes.
    const std::list<CString>& Items() const { return m_items; }

private:
    std::list<CString> m_items;
};

// A growable array of bytes.
class CByteArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetUpperBound() const { return GetSize() - 1; }
    // A negative size empties the array, and added bytes are 0.
    void SetSize(int size) { m_items.resize(static_cast<size_t>(size < 0 ? 0 : size)); }
    void RemoveAll() { m_items.clear(); }
    int Add(uint8_t item) { m_items.push_back(item); return GetSize() - 1; }
    uint8_t GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    void SetAt(int index, uint8_t item) { m_items.at(static_cast<size_t>(index)) = item; }
    uint8_t operator[](int index) const { return GetAt(index); }
    uint8_t& operator[](int index) { return m_items.at(static_cast<size_t>(index)); }
    // The bytes in order; null when the array is empty.
    const uint8_t* GetData() const { return m_items.empty() ? nullptr : m_items.data(); }
    // The pointer is good until the array changes its size; writing through it changes the array.
    uint8_t* GetData() { return m_items.empty() ? nullptr : m_items.data(); }

private:
    std::vector<uint8_t> m_items;
};
