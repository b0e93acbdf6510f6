// CFileFind: a search for files by a Windows path pattern, over FindFirstFile/FindNextFile.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win/WinFile.h"

// FindFile starts the search; each FindNextFile moves to the next match and
// returns whether more follow, so the data of a match (GetFileName, ...) can be
// read after FindNextFile, also after the one that returned FALSE:
//
//     BOOL more = finder.FindFile("C:\\dir\\*.*");
//     while (more) { more = finder.FindNextFile(); ... finder.GetFileName() ... }
//
// The program itself searches no directory today: the class stays because it is part of the
// class library the program is written against (its file search), and the tests check it.
class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // FALSE (with the last error set) when nothing matches. A null pattern means "*.*".
    BOOL FindFile(LPCSTR pattern = nullptr, DWORD unused = 0);
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    // The directory of the pattern joined with the file name.
    CString GetFilePath() const;
    CString GetRoot() const { return m_root; }
    ULONG GetLength() const { return m_current.nFileSizeLow; }
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    // "." or "..", the entries every directory lists for itself and its parent.
    BOOL IsDots() const;
    BOOL MatchesMask(DWORD mask) const;

private:
    HANDLE m_find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATA m_next{};
    WIN32_FIND_DATA m_current{};
    bool m_haveNext = false;
    bool m_haveCurrent = false;
    CString m_root;
};
