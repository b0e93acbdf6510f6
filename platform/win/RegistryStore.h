// The SQLite store behind the registry functions: one database per machine root, one transaction per call.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/win/WinTypes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace win {

using RegKeyId = int64_t;

// The roots the store keeps as top-level keys (HKEY_CLASSES_ROOT is a view, not a root).
enum class RegRoot { LocalMachine, CurrentUser, Users, CurrentConfig, PerformanceData, DynData };
constexpr int RegRootCount = 6;

struct RegKeyRecord {
    RegKeyId id = 0;
    RegKeyId parent = 0;  // 0 for a root
    std::string name;     // as first written
    std::string className;
    uint64_t writeTime = 0;  // FILETIME as one number
    int32_t depth = 0;       // 0 for a root
    bool denyWrite = false;
};

struct RegValueRecord {
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegKeyCounts {
    DWORD subkeys = 0;
    DWORD maxSubkeyLength = 0;
    DWORD maxClassLength = 0;
    DWORD values = 0;
    DWORD maxValueNameLength = 0;
    DWORD maxValueLength = 0;
};

// A key or value name folded for comparison without regard to case: the
// letters of Windows-1252 in upper case, as the registry compares them.
std::string RegFoldName(std::string_view name);

class RegistryStore {
public:
    static RegistryStore& Instance();

    // Runs one registry call: takes the process's connection (opening it for
    // the current machine root if needed) and runs `body` (returning a status)
    // in one transaction. A write transaction holds the machine's write lock
    // from its start, so concurrent writers wait instead of failing; a body
    // that fails rolls back what it changed.
    template <typename Body>
    LONG Run(bool write, Body&& body)
    {
        using B = std::remove_reference_t<Body>;
        return RunErased(write, [](void* p) -> LONG { return (*static_cast<B*>(p))(); }, &body);
    }

    // Opens the store if needed, without a transaction: a damaged database is reported here.
    LONG Check();

    // An explicit transaction spanning several calls of this thread (see RegBeginTransaction).
    LONG BeginTransaction();
    LONG EndTransaction(bool commit);

    // Changes whenever the connection is opened anew (another machine root or
    // a forked process): handles of an older generation are stale.
    uint64_t Generation() const { return m_generation.load(); }
    RegKeyId RootId(RegRoot root) const { return m_rootIds[static_cast<int>(root)]; }

    // Primitives, only called from inside Run.
    LONG GetKey(RegKeyId id, RegKeyRecord& key);  // ERROR_KEY_DELETED when it is gone
    LONG FindChild(RegKeyId parent, std::string_view name, RegKeyId& child);  // ERROR_FILE_NOT_FOUND
    LONG FindChild(RegKeyId parent, std::string_view name, RegKeyRecord& child);
    LONG CreateChild(const RegKeyRecord& parent, std::string_view name, std::string_view className, bool isVolatile,
                     RegKeyRecord& child);
    LONG Counts(RegKeyId id, RegKeyCounts& counts);
    LONG HasSubkeys(RegKeyId id, bool& has);
    LONG SubkeyAt(RegKeyId parent, DWORD index, RegKeyRecord& key);  // ERROR_NO_MORE_ITEMS
    LONG GetValue(RegKeyId key, std::string_view name, RegValueRecord& value);  // ERROR_FILE_NOT_FOUND
    LONG ValueAt(RegKeyId key, DWORD index, RegValueRecord& value);             // ERROR_NO_MORE_ITEMS
    LONG SetValue(RegKeyId key, std::string_view name, DWORD type, const BYTE* data, DWORD size);
    LONG DeleteValue(RegKeyId key, std::string_view name);  // ERROR_FILE_NOT_FOUND
    LONG DeleteKey(const RegKeyRecord& key);                // the caller checked it has no subkeys
    LONG SetDenyWrite(RegKeyId id, bool deny);              // the key and its whole subtree
    LONG SubtreeDenied(RegKeyId id, bool& denied);          // any key of the subtree not writable
    LONG DeleteSubtree(const RegKeyRecord& key, bool keepKey);  // values and subkeys, and the key unless kept

    // Moves committed changes into the main database file (outside any transaction).
    void Checkpoint();

    // The failure message of the last failed store operation of this thread.
    static std::string& ThreadMessage();

private:
    RegistryStore() = default;
    LONG RunErased(bool write, LONG (*call)(void*), void* body);
    LONG EnsureOpen();
    LONG Open();
    LONG InitializeOrCheck();
    LONG CountSchemaObjects(long long& objects);
    LONG LoadRoots();
    void Close();
    sqlite3_stmt* Prepare(const char* sql);
    LONG Exec(const char* sql);
    LONG Fail(int rc, const char* what);
    LONG Step(sqlite3_stmt* statement, bool& row);
    uint64_t Now() const;

    std::recursive_mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::string m_path;
    LONG m_damaged = 0;  // a damaged or foreign database stays reported for its path
    std::string m_damagedMessage;
    std::atomic<uint64_t> m_generation{0};
    RegKeyId m_rootIds[RegRootCount] = {};
    int m_depth = 0;  // nesting of explicit transactions
    bool m_abort = false;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;

    // Where the last enumeration of a key stopped. Asking for the next index
    // continues after the last name (subkeys, in name order) or row (values,
    // in order of writing) seen, so that enumerating a key of n entries costs
    // n lookups instead of n counts from the start. A cursor counts only while
    // nothing in the database has changed since it was taken (by this
    // connection or any other), so every index means what it always meant.
    struct EnumCursor {
        DWORD index = 0;
        std::string uname;     // subkeys: the folded name returned at `index`
        int64_t id = 0;        // values: the row id returned at `index`
        int64_t changes = -1;  // sqlite3_total_changes64 when it was taken
        int64_t version = -1;  // PRAGMA data_version when it was taken
    };
    bool DatabaseStamp(int64_t& changes, int64_t& version);
    // The cursor of `key` usable for `index`: null when there is none or it is stale.
    EnumCursor* UsableCursor(std::unordered_map<RegKeyId, EnumCursor>& cursors, RegKeyId key, DWORD index,
                             int64_t changes, int64_t version);
    void KeepCursor(std::unordered_map<RegKeyId, EnumCursor>& cursors, RegKeyId key, const EnumCursor& cursor);
    // How one kind of entry is enumerated: the statement for the row after the cursor's, for the
    // cursor's row again and for the row at an offset (?1 the owner, ?2 the cursor, ?3 the offset),
    // and the column the entries are ordered by.
    enum class EnumOrder { Name, RowId };  // subkeys by folded name, values by row id
    struct EnumQueries {
        const char* after;
        const char* again;
        const char* byOffset;
        EnumOrder order;
        int orderColumn;
        const char* failure;  // the store's message when the statement cannot be made
    };
    // The entry at `index` of `owner`, handed to `read` as a row of its statement; continues from
    // the owner's cursor where that is usable and keeps the cursor for the next call.
    template <typename Read>
    LONG EntryAt(std::unordered_map<RegKeyId, EnumCursor>& cursors, RegKeyId owner, DWORD index,
                 const EnumQueries& queries, Read read);
    std::unordered_map<RegKeyId, EnumCursor> m_subkeyCursors;  // guarded by m_mutex
    std::unordered_map<RegKeyId, EnumCursor> m_valueCursors;   // guarded by m_mutex
    // Keys found by name during an explicit transaction (parent id, NUL, folded name): while it
    // holds the database's write lock no other process changes a key, so a path opened again
    // (a value phase opens the same key for every value) is walked without a query per name.
    // Emptied when the transaction ends, when a call in it is taken back, and when a key is
    // deleted or its writability changes.
    std::unordered_map<std::string, RegKeyRecord> m_childCache;  // guarded by m_mutex
    void ForgetChildren() { m_childCache.clear(); }
};

}  // namespace win
