// CFileFind: a search for files by a Windows path pattern.
#include "platform/afx/CFileFind.h"

#include <algorithm>
#include <cstring>

// Steps through the matches of a path pattern while staying one entry ahead: FindFile fetches the
// first match into m_next, and FindNextFile moves m_next to m_current before asking the system for
// the one after. The getters read m_current alone, so they give an empty string or FALSE until
// FindNextFile has run once. Close ends the search, and both the destructor and a new FindFile go
// through it.
CFileFind::~CFileFind()
{
    Close();
}

void CFileFind::Close()
{
    if (m_find != INVALID_HANDLE_VALUE)
        FindClose(m_find);
    m_find = INVALID_HANDLE_VALUE;
    m_haveNext = false;
    m_haveCurrent = false;
}

BOOL CFileFind::FindFile(LPCSTR pattern, DWORD /*unused*/)
{
    // Frees the handle of an earlier search, which the assignment to m_find below would otherwise
    // lose.
    Close();
    const char* p = pattern ? pattern : "*.*";
    m_find = FindFirstFile(p, &m_next);
    if (m_find == INVALID_HANDLE_VALUE)
        return FALSE;
    m_haveNext = true;
    // The root: the pattern's directory as a full path.
    char full[MAX_PATH];
    char* filePart = nullptr;
    const DWORD n = GetFullPathName(p, MAX_PATH, full, &filePart);
    if (n > 0 && n < MAX_PATH) {
        if (filePart)
            *filePart = '\0';
        m_root = full;
    } else {
        const CString given(p);
        const int cut = std::max(given.ReverseFind('\\'), given.ReverseFind('/'));
        m_root = cut < 0 ? CString() : given.Left(cut + 1);
    }
    // Drops the trailing separator but keeps a drive root whole: "C:\dir\" becomes "C:\dir", while
    // "C:\" has length 3 and stays, since "C:" would mean the drive's current directory.
    if (m_root.GetLength() > 3 && (m_root.Right(1) == "\\" || m_root.Right(1) == "/"))
        m_root = m_root.Left(m_root.GetLength() - 1);
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_haveNext)
        return FALSE;
    m_current = m_next;
    m_haveCurrent = true;
    // The leading `::` reaches the system function rather than this method. Its failure clears
    // m_haveNext but leaves m_current readable, so the last match is not lost.
    m_haveNext = ::FindNextFile(m_find, &m_next) != FALSE;
    return m_haveNext ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const
{
    return m_haveCurrent ? CString(m_current.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    if (!m_haveCurrent)
        return CString();
    CString path = m_root;
    if (!path.IsEmpty() && path.Right(1) != "\\" && path.Right(1) != "/")
        path += "\\";
    return path + m_current.cFileName;
}

BOOL CFileFind::IsDots() const
{
    return m_haveCurrent && (std::strcmp(m_current.cFileName, ".") == 0 || std::strcmp(m_current.cFileName, "..") == 0);
}

BOOL CFileFind::MatchesMask(DWORD mask) const
{
    return m_haveCurrent && (m_current.dwFileAttributes & mask) != 0;
}
