// The SQLite store behind the registry functions: schema, connection, transactions and row operations.
#include "platform/win/RegistryStore.h"

#include <pthread.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/win/Machine.h"
#include "platform/win/MachineState.h"

namespace win {

namespace {

// Written into every database this store creates, and checked on open, so
// that a database of some other program is never taken for a registry.
constexpr const char* FormatName = "velmorix-registry";
// How long a call waits for a registry that another process holds before it fails with
// ERROR_BUSY; VELMORIX_REGISTRY_WAIT (milliseconds) sets it for the process.
constexpr int DefaultWaitMilliseconds = 30000;

// Reads the variable once, at the first call; later changes have no effect in this process. The
// text must be a whole number from 0 to 3600000: "5000" waits five seconds, while "5s", an empty
// text or a negative number gives the default.
int WaitMilliseconds()
{
    static const int wait = [] {
        std::lock_guard<std::mutex> environment(detail::EnvironmentMutex());
        const char* text = std::getenv("VELMORIX_REGISTRY_WAIT");
        char* end = nullptr;
        const long value = text != nullptr ? std::strtol(text, &end, 10) : -1;
        return text != nullptr && *text != '\0' && *end == '\0' && value >= 0 && value <= 3600000
                   ? static_cast<int>(value)
                   : DefaultWaitMilliseconds;
    }();
    return wait;
}
// Must agree with the 'version' row that SchemaSql inserts, and FormatName with the 'format' row;
// otherwise InitializeOrCheck would refuse the databases made here.
constexpr const char* FormatVersion = "1";

// The unique indexes on the folded names are what makes names case-insensitive: two spellings of
// one name cannot exist side by side. AUTOINCREMENT keeps the id of a deleted key from being given
// to a new one, so an old id leads to ERROR_KEY_DELETED and not to another key.
constexpr const char* SchemaSql =
    "CREATE TABLE registry_format(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "INSERT INTO registry_format VALUES('format','velmorix-registry'),('version','1');"
    // Keys: names as first written and folded for lookup; roots have parent 0.
    "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name BLOB NOT NULL,"
    " uname BLOB NOT NULL, class BLOB NOT NULL, written INTEGER NOT NULL, depth INTEGER NOT NULL,"
    " denywrite INTEGER NOT NULL DEFAULT 0, volatile INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX keys_by_name ON keys(parent, uname);"
    // Values: the row id keeps the order of first writing.
    "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name BLOB NOT NULL,"
    " uname BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
    "CREATE UNIQUE INDEX vals_by_name ON vals(key, uname);"
    // Values of a key in order of writing, for enumeration.
    "CREATE INDEX vals_in_order ON vals(key, id);";

// The position is the index into m_rootIds, and LoadRoots relies on HKEY_LOCAL_MACHINE being
// first. HKEY_CLASSES_ROOT has no row, because it stands for a key below that root.
constexpr const char* RootNames[RegRootCount] = {
    "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS", "HKEY_CURRENT_CONFIG", "HKEY_PERFORMANCE_DATA",
    "HKEY_DYN_DATA",
};

// A zero-length blob must be bound from a non-null pointer, else SQLite binds NULL.
const BYTE EmptyBytes[1] = {0};

// Resets a cached statement when a primitive is done with it.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : m_statement(statement) {}
    // A statement that is not reset would keep its read open beyond the call. Clearing the
    // bindings also drops pointers bound without a copy, as SetValue does with its data.
    ~StatementUse()
    {
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_statement;
};

// Names are bound as blobs, so they are compared byte by byte and may contain zeros. SQLite copies
// the bytes here, so the caller's buffer may go away before the statement runs.
void BindText(sqlite3_stmt* s, int index, std::string_view bytes)
{
    sqlite3_bind_blob(s, index, bytes.empty() ? EmptyBytes : reinterpret_cast<const BYTE*>(bytes.data()),
                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt* s, int column)
{
    const void* p = sqlite3_column_blob(s, column);
    const int n = sqlite3_column_bytes(s, column);
    // SQLite gives a null pointer for a blob of length zero; that is an empty string here.
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// Brings SQLite's 64-bit counts into a DWORD: negative becomes 0, too large becomes 0xFFFFFFFF.
DWORD ClampLength(sqlite3_int64 n)
{
    return n < 0 ? 0 : n > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(n);
}

}  // namespace

// Upper case of a Windows-1252 name, byte by byte and independent of the locale: 0xE9 becomes
// 0xC9. The division sign 0xF7 is left alone, as 0xD7 is the multiplication sign and no letter.
// The result is stored in the uname columns, so a change of this mapping would make existing names
// in old databases impossible to find.
std::string RegFoldName(std::string_view name)
{
    std::string folded(name);
    for (char& ch : folded) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            ch = static_cast<char>(c - 'a' + 'A');
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)  // Latin-1 letters
            ch = static_cast<char>(c - 0x20);
        else if (c == 0x9A || c == 0x9C || c == 0x9E)  // s, oe, z with caron or ligature
            ch = static_cast<char>(c - 0x10);
        else if (c == 0xFF)  // y with diaeresis
            ch = static_cast<char>(0x9F);
    }
    return folded;
}

namespace {

// Set in a forked child, whose inherited connection belongs to the parent.
std::atomic<bool> Forked{false};

}  // namespace

RegistryStore& RegistryStore::Instance()
{
    static RegistryStore* store = [] {
        // The handler in the child only raises a flag, since little else may be done between fork
        // and the child's next steps. EnsureOpen acts on it at the next call.
        pthread_atfork(nullptr, nullptr, [] { Forked.store(true); });
        return new RegistryStore();  // lives until exit; handles may outlive statics
    }();
    return *store;
}

// One message for each thread, so that a failure in one thread does not replace the text that
// another is about to read.
std::string& RegistryStore::ThreadMessage()
{
    thread_local std::string message;
    return message;
}

// Time in units of 100 nanoseconds since 1601, as in a Windows FILETIME. The constant is the
// distance from 1601 to 1970, so one second after the start of 1970 gives it plus 10000000.
uint64_t RegistryStore::Now() const
{
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    return static_cast<uint64_t>(since1970 / 100) + 116444736000000000ull;
}

// Records a message for the thread and turns the SQLite code into a Windows status. It must run
// before any other call on the connection, because sqlite3_errmsg describes the latest one.
// Without a connection the text comes from the code alone.
LONG RegistryStore::Fail(int rc, const char* what)
{
    // Extended result codes carry the basic one in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xFF is 5, SQLITE_BUSY.
    const int primary = rc & 0xFF;
    const char* detail = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    ThreadMessage() = "registry database " + m_path + ": " + what + ": " + detail;
    switch (primary) {
    case SQLITE_NOTADB:
        return static_cast<LONG>(ERROR_BADDB);
    case SQLITE_CORRUPT:
        return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
    case SQLITE_NOMEM:
        return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    case SQLITE_FULL:
        return static_cast<LONG>(ERROR_DISK_FULL);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return static_cast<LONG>(ERROR_BUSY);
    default:
        return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    }
}

// Compiles a statement once and keeps it until Close. A statement from the cache is shared, so
// each user must be finished with it, through StatementUse, before it is run again. Null means
// failure, with the reason still in sqlite3_errcode.
sqlite3_stmt* RegistryStore::Prepare(const char* sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_statements.emplace(sql, statement);
    return statement;
}

// `row` tells whether there is a row to read; a statement that is done without one is a success
// too. Callers decide what a missing row means.
LONG RegistryStore::Step(sqlite3_stmt* statement, bool& row)
{
    const int rc = sqlite3_step(statement);
    row = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return 0;
    return Fail(rc, "query failed");
}

// Runs exactly one statement: sqlite3_prepare_v3 compiles only the first of a text. Scripts with
// several go through sqlite3_exec instead.
LONG RegistryStore::Exec(const char* sql)
{
    sqlite3_stmt* s = Prepare(sql);
    if (!s)
        return Fail(sqlite3_errcode(m_db), "statement failed");
    StatementUse use(s);
    bool row = false;
    return Step(s, row);
}

void RegistryStore::Close()
{
    // The statements must be finalized first, as sqlite3_close refuses a connection that still has
    // some.
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    // The cursors describe positions in this database and mean nothing in the next one.
    m_subkeyCursors.clear();
    m_valueCursors.clear();
}

// Gives a usable connection for the current machine root, and is called before each use of the
// database. The path is worked out again every time, so a changed root closes the old registry and
// opens the other. The caller holds m_mutex.
LONG RegistryStore::EnsureOpen()
{
    if (Forked.exchange(false)) {
        // A forked child must never use its parent's connection (nor close it,
        // which would disturb the parent's locks): it opens its own.
        m_statements.clear();
        m_db = nullptr;
        m_path.clear();
        m_depth = 0;
        m_abort = false;
    }
    if (m_depth > 0)
        return 0;  // an explicit transaction keeps its connection
    // Inside a transaction this point is not reached, so a changed root takes effect only after
    // the outermost end.
    const std::string path = MachineRoot() + "/registry.db";
    if (path == m_path) {
        if (m_db)
            return 0;
        // A damaged file is not opened again for every call: the status and message of the first
        // attempt are repeated as long as the path stays the same.
        if (m_damaged) {
            ThreadMessage() = m_damagedMessage;
            return m_damaged;
        }
    }
    Close();
    m_path = path;
    m_damaged = 0;
    // Goes up with each attempt to open, also one that then fails.
    ++m_generation;
    const LONG status = Open();
    if (status != 0) {
        Close();
        if (status == static_cast<LONG>(ERROR_BADDB) || status == static_cast<LONG>(ERROR_REGISTRY_CORRUPT)) {
            m_damaged = status;
            m_damagedMessage = ThreadMessage();
        } else {
            m_path.clear();  // a passing failure (I/O, locks): try again on the next call
        }
    }
    return status;
}

// The order matters: the wait time is set before the first query, the file is checked before any
// setting can write to it, and the roots are read last, when the tables are known to be there. On
// failure EnsureOpen closes what was opened.
LONG RegistryStore::Open()
{
    // NOMUTEX leaves the locking to this class: the connection may only be used while m_mutex is
    // held.
    const int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK)
        return Fail(rc, "cannot open");
    sqlite3_busy_timeout(m_db, WaitMilliseconds());
    // Nothing is written before the file is known to be a registry (or empty).
    if (const LONG status = InitializeOrCheck())
        return status;
    // Readers never wait for a writer; a busy switch is retried by the next process.
    sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // With the write-ahead log this syncs at checkpoints and not at each commit: a power loss may
    // cost the latest commits but leaves the database consistent.
    if (const LONG status = Exec("PRAGMA synchronous=NORMAL"))
        return status;
    // A large registry stays in memory: lookups then cost the same as in a small one.
    sqlite3_exec(m_db, "PRAGMA cache_size=-16384; PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    // A registry made before values were enumerated by their order index gets it (where it may be written).
    sqlite3_exec(m_db, "CREATE INDEX IF NOT EXISTS vals_in_order ON vals(key, id)", nullptr, nullptr, nullptr);
    return LoadRoots();
}

// This is the first read of the file, because opening alone does not look at its contents. A file
// that is not SQLite can therefore show up here when the query is compiled or when it is run, and
// both places give the same message.
LONG RegistryStore::CountSchemaObjects(long long& objects)
{
    sqlite3_stmt* count = Prepare("SELECT count(*) FROM sqlite_master");
    if (!count) {
        const int rc = sqlite3_errcode(m_db);
        if ((rc & 0xFF) == SQLITE_NOTADB) {
            Fail(rc, "not a registry database");
            ThreadMessage() = "registry database " + m_path + " is not a registry database (not an SQLite file)";
            return static_cast<LONG>(ERROR_BADDB);
        }
        return Fail(rc, "cannot read the schema");
    }
    StatementUse use(count);
    const int rc = sqlite3_step(count);
    if (rc != SQLITE_ROW) {
        if ((rc & 0xFF) == SQLITE_NOTADB) {
            // Fail's general text is replaced at once by one that names the cause.
            Fail(rc, "not a registry database");
            ThreadMessage() = "registry database " + m_path + " is not a registry database (not an SQLite file)";
            return static_cast<LONG>(ERROR_BADDB);
        }
        return Fail(rc, "cannot read the schema");
    }
    objects = sqlite3_column_int64(count, 0);
    return 0;
}

// Tells three cases apart by the number of objects in the file: none means a new registry, whose
// schema is created here; otherwise the format table must name this store and its version, or the
// file is refused with ERROR_BADDB.
LONG RegistryStore::InitializeOrCheck()
{
    long long objects = 0;
    if (const LONG status = CountSchemaObjects(objects))
        return status;
    if (objects == 0) {
        // A new (or empty) file: create the schema, unless another process got there first.
        if (const LONG status = Exec("BEGIN IMMEDIATE"))
            return status;
        // Counted again under the write lock: another process may have created the schema between
        // the first count and BEGIN IMMEDIATE. The count is then above 0, nothing is created, and
        // the checks below look at that process's work.
        LONG status = CountSchemaObjects(objects);
        if (status == 0 && objects == 0) {
            char* error = nullptr;
            const int rc = sqlite3_exec(m_db, SchemaSql, nullptr, nullptr, &error);
            sqlite3_free(error);
            if (rc != SQLITE_OK)
                status = Fail(rc, "cannot create the schema");
        }
        if (status != 0) {
            // sqlite3_exec and not Exec, so that a failing rollback cannot replace the message of
            // the first error.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return status;
        }
        if ((status = Exec("COMMIT")))
            return status;
        // Still 0 means that the schema was created just now, so there is nothing to check.
        if (objects == 0)
            return 0;
    }
    // Another program's database, or one of ours in another format: refused, never changed.
    sqlite3_stmt* format = nullptr;
    bool hasFormat = false;   // a format table at all
    bool ours = false;        // naming this store's format
    std::string version;
    // Not taken from the cache, as it runs once and fails to compile when the table is missing.
    // The two inner selects give one row even if an entry is absent, with NULL in its place.
    if (sqlite3_prepare_v2(m_db, "SELECT (SELECT value FROM registry_format WHERE name='format'),"
                                 " (SELECT value FROM registry_format WHERE name='version')",
                           -1, &format, nullptr) == SQLITE_OK &&
        sqlite3_step(format) == SQLITE_ROW) {
        hasFormat = true;
        const unsigned char* name = sqlite3_column_text(format, 0);
        const unsigned char* number = sqlite3_column_text(format, 1);
        ours = name && number && std::strcmp(reinterpret_cast<const char*>(name), FormatName) == 0;
        if (ours)
            version.assign(reinterpret_cast<const char*>(number));
    }
    // Read before sqlite3_finalize, which may change the connection's error code.
    const int rc = sqlite3_errcode(m_db);
    sqlite3_finalize(format);
    if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB)
        return Fail(rc, "damaged");
    // The two queries return no rows; compiling them proves that the tables have all the columns
    // that this code uses.
    if (!ours || version != FormatVersion ||
        !Prepare("SELECT id, parent, name, uname, class, written, depth, denywrite, volatile FROM keys LIMIT 0") ||
        !Prepare("SELECT id, key, name, uname, type, data FROM vals LIMIT 0")) {
        const std::string what = !hasFormat ? std::string("foreign tables")
                                 : !ours    ? std::string("foreign format")
                                            : "format version " + version;
        ThreadMessage() = "registry database " + m_path + " is not a registry database of this machine (" + what + ")";
        return static_cast<LONG>(ERROR_BADDB);
    }
    return 0;
}

// Fills m_rootIds, in two passes: a read that suffices for an existing registry, and a write pass
// when a root is missing. The loop of the first pass stops at the first status other than 0.
LONG RegistryStore::LoadRoots()
{
    // Every registry but a new one has its roots: they are read without taking the write lock, so
    // that a process can read the registry while another one holds a long write transaction.
    if (const LONG status = Exec("BEGIN"))
        return status;
    LONG found = 0;
    for (int i = 0; i < RegRootCount && found == 0; ++i)
        found = FindChild(0, RootNames[i], m_rootIds[i]);
    Exec("COMMIT");
    // Leaves with 0 when all roots were found, and with the error when the read failed. Only a
    // missing root goes on to the write pass.
    if (found != static_cast<LONG>(ERROR_FILE_NOT_FOUND))
        return found;

    // The roots, and HKEY_LOCAL_MACHINE\SOFTWARE\Classes behind HKEY_CLASSES_ROOT.
    if (const LONG status = Exec("BEGIN IMMEDIATE"))
        return status;
    LONG status = 0;
    for (int i = 0; i < RegRootCount && status == 0; ++i) {
        RegKeyId id = 0;
        // Looked up again, as another process may have created the roots before this one got the
        // write lock.
        status = FindChild(0, RootNames[i], id);
        if (status == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) {
            // An empty record as parent stands for parent 0, which makes CreateChild write a root.
            RegKeyRecord none;
            RegKeyRecord root;
            status = CreateChild(none, RootNames[i], "", false, root);
            id = root.id;
            // SOFTWARE and Classes are created only together with a new HKEY_LOCAL_MACHINE, at
            // depths 1 and 2.
            if (status == 0 && i == 0) {
                RegKeyRecord software;
                RegKeyRecord classes;
                status = CreateChild(root, "SOFTWARE", "", false, software);
                if (status == 0)
                    status = CreateChild(software, "Classes", "", false, classes);
            }
        }
        m_rootIds[i] = id;
    }
    if (status != 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return status;
    }
    return Exec("COMMIT");
}

// Runs one registry operation as a unit. On its own it gets a transaction; inside BeginTransaction
// it gets a savepoint, so that a failing call undoes only its own changes. m_depth stays 0 in the
// first case, so `call` must not come back here: SQLite refuses a BEGIN within a transaction.
LONG RegistryStore::RunErased(bool write, LONG (*call)(void*), void* body)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ThreadMessage().clear();
    LONG status = EnsureOpen();
    if (status != 0)
        return status;
    const bool nested = m_depth > 0;
    // A writer takes the write lock at the start. If it began as a reader, the later change to
    // writing could fail because of another process.
    status = Exec(nested ? "SAVEPOINT regcall" : write ? "BEGIN IMMEDIATE" : "BEGIN");
    if (status != 0)
        return status;
    try {
        status = call(body);
    } catch (const std::bad_alloc&) {
        status = static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (nested) {
        if (status != 0) {
            Exec("ROLLBACK TO regcall");
            ForgetChildren();  // it may have found keys that it had made
        }
        // Needed after a rollback as well: ROLLBACK TO undoes the changes but leaves the savepoint
        // open.
        Exec("RELEASE regcall");
        return status;
    }
    // A reader that fails goes on to COMMIT instead: it has changed nothing, and the commit merely
    // ends its transaction.
    if (status != 0 && write) {
        Exec("ROLLBACK");
        return status;
    }
    const LONG committed = Exec("COMMIT");
    if (committed != 0) {
        // A failed COMMIT can leave the transaction open; autocommit is 0 then. Without the
        // rollback the next BEGIN would fail.
        if (sqlite3_get_autocommit(m_db) == 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The operation's own status comes before that of the commit.
        return status != 0 ? status : committed;
    }
    return status;
}

// Opens the registry, creating it if it is new, and reports what stands in the way without running
// an operation.
LONG RegistryStore::Check()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ThreadMessage().clear();
    return EnsureOpen();
}

// On success the mutex stays locked until the matching EndTransaction, which must come from the
// same thread; other threads wait that long. Nested calls raise m_depth, and only the outermost
// starts an SQLite transaction. After a failure nothing is held and EndTransaction must not be
// called.
LONG RegistryStore::BeginTransaction()
{
    m_mutex.lock();
    ThreadMessage().clear();
    LONG status = EnsureOpen();
    if (status == 0 && m_depth == 0) {
        // Keys found in an earlier transaction may have been changed by others since.
        ForgetChildren();
        status = Exec("BEGIN IMMEDIATE");
    }
    if (status != 0) {
        m_mutex.unlock();
        return status;
    }
    ++m_depth;
    return 0;
}

LONG RegistryStore::EndTransaction(bool commit)
{
    // Only the thread that began the transaction holds the mutex.
    if (!m_mutex.try_lock())
        return static_cast<LONG>(ERROR_INVALID_FUNCTION);
    // Getting the lock does not prove that a transaction is open: the mutex may simply have been
    // free.
    if (m_depth == 0) {
        m_mutex.unlock();
        return static_cast<LONG>(ERROR_INVALID_FUNCTION);
    }
    // Gives back the lock of try_lock above. The one taken by BeginTransaction is still held, and
    // is released at the end.
    m_mutex.unlock();
    LONG status = 0;
    // One inner end without commit decides for the whole: begin, begin, end(false), end(true)
    // finishes with ROLLBACK.
    if (!commit)
        m_abort = true;
    if (--m_depth == 0) {
        ForgetChildren();
        status = Exec(m_abort ? "ROLLBACK" : "COMMIT");
        // As in RunErased, a failed COMMIT must not leave the transaction open.
        if (status != 0 && sqlite3_get_autocommit(m_db) == 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_abort = false;
    }
    m_mutex.unlock();
    return status;
}

// Moves the write-ahead log into the database file as far as possible without waiting for others.
// It is an attempt only: the result is not reported, and inside a transaction nothing is done.
void RegistryStore::Checkpoint()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (EnsureOpen() == 0 && m_depth == 0)
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

namespace {

// Columns 1 to 5 of a key row: name, class, written, depth, denywrite.
void ReadKeyColumns(sqlite3_stmt* s, RegKeyRecord& key)
{
    key.name = ColumnBytes(s, 1);
    key.className = ColumnBytes(s, 2);
    key.writeTime = static_cast<uint64_t>(sqlite3_column_int64(s, 3));
    key.depth = sqlite3_column_int(s, 4);
    key.denyWrite = sqlite3_column_int(s, 5) != 0;
}

// A value's name, type and data from the first three columns of a row.
void ReadValueColumns(sqlite3_stmt* s, RegValueRecord& value)
{
    value.name = ColumnBytes(s, 0);
    value.type = static_cast<DWORD>(sqlite3_column_int64(s, 1));
    // The pointer is null for empty data, and the size is then taken as 0.
    const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(s, 2));
    const int size = sqlite3_column_bytes(s, 2);
    value.data.assign(data, data + (data ? size : 0));
}

}  // namespace

// Reads the key afresh by its id. A missing row means that the key was deleted after the caller
// got the id, which is a different status from a name that is not found.
LONG RegistryStore::GetKey(RegKeyId id, RegKeyRecord& key)
{
    sqlite3_stmt* s = Prepare("SELECT parent, name, class, written, depth, denywrite FROM keys WHERE id = ?1");
    if (!s)
        return Fail(sqlite3_errcode(m_db), "cannot read a key");
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, id);
    bool row = false;
    if (const LONG status = Step(s, row))
        return status;
    if (!row)
        return static_cast<LONG>(ERROR_KEY_DELETED);
    key.id = id;
    key.parent = sqlite3_column_int64(s, 0);
    ReadKeyColumns(s, key);
    return 0;
}

// Looks up a subkey by its folded name. Within an explicit transaction, found keys are remembered,
// since the write lock keeps other processes from changing them. Keys not found are not
// remembered, so one created later in the transaction is seen.
LONG RegistryStore::FindChild(RegKeyId parent, std::string_view name, RegKeyRecord& child)
{
    const std::string folded = RegFoldName(name);
    std::string cacheKey;
    if (m_depth > 0) {
        cacheKey = std::to_string(parent);
        // The zero byte separates number and name; without it parent 1 with "2A" and parent 12
        // with "A" would share an entry.
        cacheKey += '\0';
        cacheKey += folded;
        const auto cached = m_childCache.find(cacheKey);
        if (cached != m_childCache.end()) {
            child = cached->second;
            return 0;
        }
    }
    sqlite3_stmt* s = Prepare(
        "SELECT id, name, class, written, depth, denywrite FROM keys WHERE parent = ?1 AND uname = ?2");
    if (!s)
        return Fail(sqlite3_errcode(m_db), "cannot look up a key");
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, parent);
    BindText(s, 2, folded);
    bool row = false;
    if (const LONG status = Step(s, row))
        return status;
    if (!row)
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    child.id = sqlite3_column_int64(s, 0);
    child.parent = parent;
    ReadKeyColumns(s, child);
    if (m_depth > 0)
        m_childCache.emplace(std::move(cacheKey), child);
    return 0;
}

// For callers that need the id alone; `child` keeps its value unless the key is found.
LONG RegistryStore::FindChild(RegKeyId parent, std::string_view name, RegKeyId& child)
{
    RegKeyRecord record;
    const LONG status = FindChild(parent, name, record);
    if (status == 0)
        child = record.id;
    return status;
}

// Inserts the key and sets the parent's write time to the same moment. The name must not exist yet
// under this parent: the unique index makes the insert fail, so callers look with FindChild first.
// Both writes belong in the caller's transaction.
LONG RegistryStore::CreateChild(const RegKeyRecord& parent, std::string_view name, std::string_view className,
                                bool isVolatile, RegKeyRecord& child)
{
    sqlite3_stmt* s = Prepare(
        "INSERT INTO keys(parent, name, uname, class, written, depth, denywrite, volatile)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, ?7)");
    if (!s)
        return Fail(sqlite3_errcode(m_db), "cannot create a key");
    const uint64_t now = Now();
    {
        StatementUse use(s);
        sqlite3_bind_int64(s, 1, parent.id);
        BindText(s, 2, name);
        const std::string folded = RegFoldName(name);
        BindText(s, 3, folded);
        BindText(s, 4, className);
        sqlite3_bind_int64(s, 5, static_cast<sqlite3_int64>(now));
        // Roots have depth 0 and each level adds one: a key directly below a root gets 1.
        sqlite3_bind_int(s, 6, parent.id == 0 ? 0 : parent.depth + 1);
        sqlite3_bind_int(s, 7, isVolatile ? 1 : 0);
        bool row = false;
        if (const LONG status = Step(s, row))
            return status;
    }
    child = RegKeyRecord();
    // Read directly after the insert, while that is still the latest one on this connection.
    child.id = sqlite3_last_insert_rowid(m_db);
    child.parent = parent.id;
    child.name = std::string(name);
    child.className = std::string(className);
    child.writeTime = now;
    child.depth = parent.id == 0 ? 0 : parent.depth + 1;
    // A root has no parent row whose time could be updated.
    if (parent.id == 0)
        return 0;
    sqlite3_stmt* touch = Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
    if (!touch)
        return Fail(sqlite3_errcode(m_db), "cannot update a key");
    StatementUse use(touch);
    sqlite3_bind_int64(touch, 1, parent.id);
    sqlite3_bind_int64(touch, 2, static_cast<sqlite3_int64>(now));
    bool row = false;
    return Step(touch, row);
}

// Lengths are in bytes and do not include a terminating zero. max() over no rows is NULL, which
// coalesce turns into 0, so an empty key gives zeros throughout.
LONG RegistryStore::Counts(RegKeyId id, RegKeyCounts& counts)
{
    sqlite3_stmt* keys = Prepare(
        "SELECT count(*), coalesce(max(length(name)), 0), coalesce(max(length(class)), 0) FROM keys WHERE parent = ?1");
    sqlite3_stmt* vals = Prepare(
        "SELECT count(*), coalesce(max(length(name)), 0), coalesce(max(length(data)), 0) FROM vals WHERE key = ?1");
    if (!keys || !vals)
        return Fail(sqlite3_errcode(m_db), "cannot count a key");
    bool row = false;
    {
        StatementUse use(keys);
        sqlite3_bind_int64(keys, 1, id);
        if (const LONG status = Step(keys, row))
            return status;
        counts.subkeys = ClampLength(sqlite3_column_int64(keys, 0));
        counts.maxSubkeyLength = ClampLength(sqlite3_column_int64(keys, 1));
        counts.maxClassLength = ClampLength(sqlite3_column_int64(keys, 2));
    }
    StatementUse use(vals);
    sqlite3_bind_int64(vals, 1, id);
    if (const LONG status = Step(vals, row))
        return status;
    counts.values = ClampLength(sqlite3_column_int64(vals, 0));
    counts.maxValueNameLength = ClampLength(sqlite3_column_int64(vals, 1));
    counts.maxValueLength = ClampLength(sqlite3_column_int64(vals, 2));
    return 0;
}

// LIMIT 1 stops at the first subkey, so the cost does not grow with their number. `has` is
// meaningful only when 0 is returned.
LONG RegistryStore::HasSubkeys(RegKeyId id, bool& has)
{
    sqlite3_stmt* s = Prepare("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    if (!s)
        return Fail(sqlite3_errcode(m_db), "cannot read a key");
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, id);
    return Step(s, has);
}

// Two numbers that together show a change: data_version moves when another connection commits,
// total_changes when this one writes. Neither notices the other's case. On false, enumeration goes
// on without cursors.
bool RegistryStore::DatabaseStamp(int64_t& changes, int64_t& version)
{
    sqlite3_stmt* s = Prepare("PRAGMA data_version");
    if (!s)
        return false;
    StatementUse use(s);
    if (sqlite3_step(s) != SQLITE_ROW)
        return false;
    version = sqlite3_column_int64(s, 0);
    changes = sqlite3_total_changes64(m_db);
    return true;
}

// A cursor kept at index 4 serves 4, the same entry again, and 5, the next one. For another index,
// or after a change to the database, it is dropped and the caller counts from the start. The
// pointer is valid only until the map is changed.
RegistryStore::EnumCursor* RegistryStore::UsableCursor(std::unordered_map<RegKeyId, EnumCursor>& cursors,
                                                       RegKeyId key, DWORD index, int64_t changes, int64_t version)
{
    auto it = cursors.find(key);
    if (it == cursors.end())
        return nullptr;
    EnumCursor& cursor = it->second;
    if (cursor.changes != changes || cursor.version != version || (index != cursor.index && index != cursor.index + 1)) {
        cursors.erase(it);
        return nullptr;
    }
    return &cursor;
}

// Stores the position, replacing the one kept for the same key. At 64 entries a further key
// empties the map first; the enumerations concerned are merely slower at their next step.
void RegistryStore::KeepCursor(std::unordered_map<RegKeyId, EnumCursor>& cursors, RegKeyId key,
                               const EnumCursor& cursor)
{
    // Enumerations that are never finished must not pile up.
    if (cursors.size() >= 64 && cursors.find(key) == cursors.end())
        cursors.clear();
    cursors[key] = cursor;
}

// Finds the entry at `index` and gives the same answer as counting from the start, but faster in
// sequence. For subkeys A and B: index 0 has no cursor and uses the offset; index 1 asks for the
// first name above "A"; asking for 1 again, as after a buffer that was too small, takes the first
// name not below "B"; index 2 finds nothing and ends.
template <typename Read>
LONG RegistryStore::EntryAt(std::unordered_map<RegKeyId, EnumCursor>& cursors, RegKeyId owner, DWORD index,
                            const EnumQueries& queries, Read read)
{
    int64_t changes = 0;
    int64_t version = 0;
    const bool stamped = DatabaseStamp(changes, version);
    EnumCursor* cursor = stamped ? UsableCursor(cursors, owner, index, changes, version) : nullptr;
    sqlite3_stmt* s = nullptr;
    if (cursor && index == cursor->index + 1)
        s = Prepare(queries.after);
    else if (cursor)
        s = Prepare(queries.again);
    else
        s = Prepare(queries.byOffset);
    if (!s)
        return Fail(sqlite3_errcode(m_db), queries.failure);
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, owner);
    // Parameter 2 is the cursor's position and parameter 3 the offset; a query uses one of them,
    // never both.
    if (!cursor)
        sqlite3_bind_int64(s, 3, index);
    else if (queries.order == EnumOrder::Name)
        BindText(s, 2, cursor->uname);
    else
        sqlite3_bind_int64(s, 2, cursor->id);
    bool row = false;
    if (const LONG status = Step(s, row))
        return status;
    if (!row) {
        // The enumeration has reached its end, so its position is no longer needed.
        cursors.erase(owner);
        return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
    }
    // The row has to be read before `use` resets the statement; this applies to the order column
    // below as well.
    read(s);
    if (stamped) {
        EnumCursor next;
        next.index = index;
        if (queries.order == EnumOrder::Name)
            next.uname = ColumnBytes(s, queries.orderColumn);
        else
            next.id = sqlite3_column_int64(s, queries.orderColumn);
        next.changes = changes;
        next.version = version;
        KeepCursor(cursors, owner, next);
    }
    return 0;
}

// Subkeys are enumerated by folded name in byte order, whatever the order in which they were
// created.
LONG RegistryStore::SubkeyAt(RegKeyId parent, DWORD index, RegKeyRecord& key)
{
    // The queries stand in the order after, again and by offset. The first six columns are the
    // ones that ReadKeyColumns expects, and uname is added as column 6 for the cursor.
    static constexpr EnumQueries kSubkeys = {
        "SELECT id, name, class, written, depth, denywrite, uname FROM keys"
        " WHERE parent = ?1 AND uname > ?2 ORDER BY uname LIMIT 1",
        "SELECT id, name, class, written, depth, denywrite, uname FROM keys"
        " WHERE parent = ?1 AND uname >= ?2 ORDER BY uname LIMIT 1",
        "SELECT id, name, class, written, depth, denywrite, uname FROM keys"
        " WHERE parent = ?1 ORDER BY uname LIMIT 1 OFFSET ?3",
        EnumOrder::Name,
        6,
        "cannot enumerate a key",
    };
    return EntryAt(m_subkeyCursors, parent, index, kSubkeys, [&](sqlite3_stmt* s) {
        key.id = sqlite3_column_int64(s, 0);
        key.parent = parent;
        ReadKeyColumns(s, key);
    });
}

// An empty name is looked up like any other. This works because BindText binds an empty blob for
// it: with NULL the comparison would match no row.
LONG RegistryStore::GetValue(RegKeyId key, std::string_view name, RegValueRecord& value)
{
    sqlite3_stmt* s = Prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND uname = ?2");
    if (!s)
        return Fail(sqlite3_errcode(m_db), "cannot read a value");
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, key);
    const std::string folded = RegFoldName(name);
    BindText(s, 2, folded);
    bool row = false;
    if (const LONG status = Step(s, row))
        return status;
    if (!row)
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    ReadValueColumns(s, value);
    return 0;
}

// Values come in the order of their row ids. SetValue keeps the id when it overwrites, so a
// changed value stays in its place, while one deleted and written again moves to the end.
LONG RegistryStore::ValueAt(RegKeyId key, DWORD index, RegValueRecord& value)
{
    static constexpr EnumQueries kValues = {
        "SELECT name, type, data, id FROM vals WHERE key = ?1 AND id > ?2 ORDER BY id LIMIT 1",
        "SELECT name, type, data, id FROM vals WHERE key = ?1 AND id >= ?2 ORDER BY id LIMIT 1",
        "SELECT name, type, data, id FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?3",
        EnumOrder::RowId,
        3,
        "cannot enumerate values",
    };
    return EntryAt(m_valueCursors, key, index, kValues, [&](sqlite3_stmt* s) { ReadValueColumns(s, value); });
}

LONG RegistryStore::SetValue(RegKeyId key, std::string_view name, DWORD type, const BYTE* data, DWORD size)
{
    // sqlite3_bind_blob takes the size as an int.
    if (size > 0x7FFFFFFF)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    // An existing value keeps its row and first spelling: writing "Path" and then "PATH" changes
    // type and data, but the name stays "Path".
    sqlite3_stmt* s = Prepare(
        "INSERT INTO vals(key, name, uname, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(key, uname) DO UPDATE SET type = excluded.type, data = excluded.data");
    sqlite3_stmt* touch = Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
    // Both statements are prepared before the first runs, so a failure to compile leaves the value
    // unwritten.
    if (!s || !touch)
        return Fail(sqlite3_errcode(m_db), "cannot write a value");
    bool row = false;
    {
        StatementUse use(s);
        sqlite3_bind_int64(s, 1, key);
        BindText(s, 2, name);
        const std::string folded = RegFoldName(name);
        BindText(s, 3, folded);
        sqlite3_bind_int64(s, 4, type);
        // The data are not copied: `data` must stay valid until the end of this block, where
        // StatementUse drops the pointer. A null pointer stores empty data, whatever the size.
        sqlite3_bind_blob(s, 5, size == 0 || !data ? EmptyBytes : data, static_cast<int>(size == 0 || !data ? 0 : size),
                          SQLITE_STATIC);
        if (const LONG status = Step(s, row))
            return status;
    }
    StatementUse use(touch);
    sqlite3_bind_int64(touch, 1, key);
    sqlite3_bind_int64(touch, 2, static_cast<sqlite3_int64>(Now()));
    return Step(touch, row);
}

LONG RegistryStore::DeleteValue(RegKeyId key, std::string_view name)
{
    sqlite3_stmt* s = Prepare("DELETE FROM vals WHERE key = ?1 AND uname = ?2");
    sqlite3_stmt* touch = Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
    if (!s || !touch)
        return Fail(sqlite3_errcode(m_db), "cannot delete a value");
    bool row = false;
    {
        StatementUse use(s);
        sqlite3_bind_int64(s, 1, key);
        const std::string folded = RegFoldName(name);
        BindText(s, 2, folded);
        if (const LONG status = Step(s, row))
            return status;
        // Must be read before the UPDATE below, which sets a new count. If nothing was deleted,
        // the key's write time stays as it was.
        if (sqlite3_changes(m_db) == 0)
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    StatementUse use(touch);
    sqlite3_bind_int64(touch, 1, key);
    sqlite3_bind_int64(touch, 2, static_cast<sqlite3_int64>(Now()));
    return Step(touch, row);
}

// Deletes the key with its values, but does not look for subkeys: the caller must make sure that
// there are none, or their rows would be left without a parent. The parent's write time is
// updated.
LONG RegistryStore::DeleteKey(const RegKeyRecord& key)
{
    // A remembered lookup could otherwise still return the deleted key.
    ForgetChildren();
    sqlite3_stmt* vals = Prepare("DELETE FROM vals WHERE key = ?1");
    sqlite3_stmt* keys = Prepare("DELETE FROM keys WHERE id = ?1");
    sqlite3_stmt* touch = Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
    if (!vals || !keys || !touch)
        return Fail(sqlite3_errcode(m_db), "cannot delete a key");
    bool row = false;
    for (sqlite3_stmt* s : {vals, keys}) {
        StatementUse use(s);
        sqlite3_bind_int64(s, 1, key.id);
        if (const LONG status = Step(s, row))
            return status;
    }
    StatementUse use(touch);
    sqlite3_bind_int64(touch, 1, key.parent);
    sqlite3_bind_int64(touch, 2, static_cast<sqlite3_int64>(Now()));
    return Step(touch, row);
}

// Marks the key and all keys below it at this moment. Keys created later start without the mark,
// since CreateChild writes 0.
LONG RegistryStore::SetDenyWrite(RegKeyId id, bool deny)
{
    // The remembered records contain the old mark.
    ForgetChildren();
    sqlite3_stmt* s = Prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id)"
        " UPDATE keys SET denywrite = ?2 WHERE id IN sub");
    if (!s)
        return Fail(sqlite3_errcode(m_db), "cannot mark a key");
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_int(s, 2, deny ? 1 : 0);
    bool row = false;
    return Step(s, row);
}

// `denied` becomes true as soon as one key of the subtree, the given one included, has the mark.
// It is meaningful only when 0 is returned.
LONG RegistryStore::SubtreeDenied(RegKeyId id, bool& denied)
{
    sqlite3_stmt* s = Prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id)"
        " SELECT 1 FROM keys WHERE id IN sub AND denywrite = 1 LIMIT 1");
    if (!s)
        return Fail(sqlite3_errcode(m_db), "cannot read a key");
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, id);
    return Step(s, denied);
}

// Deletes all values and keys below `key`, and the key itself unless keepKey is set; its own
// values go in either case.
LONG RegistryStore::DeleteSubtree(const RegKeyRecord& key, bool keepKey)
{
    ForgetChildren();
    sqlite3_stmt* vals = Prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id)"
        " DELETE FROM vals WHERE key IN sub");
    sqlite3_stmt* keys = Prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id)"
        " DELETE FROM keys WHERE id IN sub AND (?2 = 0 OR id <> ?1)");
    sqlite3_stmt* touch = Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
    if (!vals || !keys || !touch)
        return Fail(sqlite3_errcode(m_db), "cannot delete a key");
    bool row = false;
    {
        // The values go first: the subtree is found through the rows in keys, and once those are
        // deleted there is no way to tell which values belonged to it.
        StatementUse use(vals);
        sqlite3_bind_int64(vals, 1, key.id);
        if (const LONG status = Step(vals, row))
            return status;
    }
    {
        StatementUse use(keys);
        sqlite3_bind_int64(keys, 1, key.id);
        sqlite3_bind_int(keys, 2, keepKey ? 1 : 0);
        if (const LONG status = Step(keys, row))
            return status;
    }
    StatementUse use(touch);
    // The key that remains gets the new write time: the emptied key itself, or the parent of the
    // deleted one.
    sqlite3_bind_int64(touch, 1, keepKey ? key.id : key.parent);
    sqlite3_bind_int64(touch, 2, static_cast<sqlite3_int64>(Now()));
    return Step(touch, row);
}

}  // namespace win
