// Registry costs as the program pays them: full-path calls beside a raw SQLite insert, and opens in a large registry.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/Machine.h"
#include "platform/win/WinReg.h"
#include "src/registry/CRegistry.h"
#include "src/registry/RegistryFunctions.h"

namespace {

// A machine root of its own for each registry size, removed at exit.
class BenchMachine {
public:
    // Builds the registry below a new temporary directory and leaves the process pointed at it.
    // The keys are written inside one transaction, which spares a separate one for each of up to
    // 100,000 keys.
    explicit BenchMachine(int keys)
    {
        char pattern[] = "/tmp/velbench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        m_root = pattern;
        win::SetMachineRoot(m_root);
        // Keys in groups of 1,000 below 100 branches, as a large product tree would hold them.
        RegBeginTransaction();
        for (int i = 0; i < keys; ++i) {
            char path[96];
            // The branch is the key number divided by 1,000: number 77042 becomes
            // Branch077\Key077042. The paths used by the open benchmarks below depend on this
            // scheme.
            std::snprintf(path, sizeof path, "SOFTWARE\\Bulk\\Branch%03d\\Key%06d", i / 1000, i);
            HKEY key = nullptr;
            RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            // Five bytes: the four letters of "data" and the terminating zero, which a REG_SZ
            // value includes in its size.
            RegSetValueEx(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>("data"), 5);
            RegCloseKey(key);
        }
        RegEndTransaction(TRUE);
        // Same path as MainKey below. It gives BM_ReadRegValue_100000Keys its value to read, so
        // the two strings must stay equal.
        WriteRegValue("HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1:409\\DEFAULT_SET\\MAIN", "Version",
                      "2 1 0", "STR");
    }
    ~BenchMachine()
    {
        // With an error code the removal does not throw on a file system error, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // The machine root is one setting for the whole process, and building a second machine moves
    // it. Each benchmark that goes through the registry calls must therefore select its machine
    // before its loop.
    void Use() const { win::SetMachineRoot(m_root); }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

// Built on first use and kept until exit. Its 100 keys all fall into Branch000.
BenchMachine& Small()
{
    static BenchMachine machine(100);
    return machine;
}

// Fills Branch000 to Branch099 with 1,000 keys each. Building it is slow, but it happens on first
// use, before a timing loop starts.
BenchMachine& Large()
{
    static BenchMachine machine(100000);
    return machine;
}

constexpr const char* MainKey = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1:409\\DEFAULT_SET\\MAIN";

// Writes the same name and data every time, so after the first iteration this measures overwriting
// an existing value.
void BM_WriteRegValue(benchmark::State& state)
{
    Small().Use();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteRegValue(MainKey, "Owner_Name", "Anna Muster", "STR"));
}
BENCHMARK(BM_WriteRegValue);

void BM_ReadRegValue(benchmark::State& state)
{
    Small().Use();
    // Puts the value in place first, so the read finds it even when a filter leaves the write
    // benchmark out.
    WriteRegValue(MainKey, "Owner_Name", "Anna Muster", "STR");
    CString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRegValue(MainKey, "Owner_Name", text, "STR"));
}
BENCHMARK(BM_ReadRegValue);

// The counter is not reset, so it keeps rising through all iterations and repeated runs.
void BM_IncrementRegCounter(benchmark::State& state)
{
    Small().Use();
    for (auto _ : state)
        benchmark::DoNotOptimize(IncrementRegCounter(MainKey, "Owner_Name_Count"));
}
BENCHMARK(BM_IncrementRegCounter);

// The floor: the same row written straight into SQLite, one transaction per write,
// with the registry's settings (WAL, synchronous NORMAL).
void BM_RawSqliteInsert(benchmark::State& state)
{
    // Lies inside the small machine's directory and is removed with it.
    const std::string path = Small().Root() + "/raw.db";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The library may call this function several times with growing iteration counts, and the file
    // stays in between; hence IF NOT EXISTS.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS vals(key INTEGER, uname BLOB, name BLOB, type INTEGER, data BLOB,"
                     " PRIMARY KEY(key, uname))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    // The primary key is the same each time, so OR REPLACE keeps the table at one row instead of
    // failing on the second insert.
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO vals VALUES(1, 'OWNER_NAME', 'Owner_Name', 1, 'Anna Muster')", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    for (auto _ : state) {
        for (sqlite3_stmt* s : {begin, insert, commit}) {
            sqlite3_step(s);
            // A stepped statement must be reset before it can run again.
            sqlite3_reset(s);
        }
    }
    // All statements must be finalized before sqlite3_close, which otherwise refuses to close the
    // database.
    sqlite3_finalize(begin);
    sqlite3_finalize(insert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteInsert);

// One open and read of a string through a fresh CRegistry, as the core detection does it.
void OpenAndRead(benchmark::State& state, BenchMachine& machine, const char* subkey)
{
    machine.Use();
    CString text;
    for (auto _ : state) {
        // Connecting, opening and closing are all timed together with the read, as nothing is kept
        // from one iteration to the next.
        CRegistry registry;
        registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr);
        registry.OpenKey(subkey, KEY_READ);
        benchmark::DoNotOptimize(registry.Read("Value", text));
        registry.CloseKey();
    }
}

void BM_OpenRead_100Keys(benchmark::State& state)
{
    // Key 42 lies in Branch000 because 42 / 1000 is 0.
    OpenAndRead(state, Small(), "SOFTWARE\\Bulk\\Branch000\\Key000042");
}
BENCHMARK(BM_OpenRead_100Keys);

void BM_OpenRead_100000Keys(benchmark::State& state)
{
    OpenAndRead(state, Large(), "SOFTWARE\\Bulk\\Branch077\\Key077042");
}
BENCHMARK(BM_OpenRead_100000Keys);

// The same kind of read as BM_ReadRegValue but among 100,000 keys, so the two figures show how
// registry size affects a full-path read. The value comes from the constructor.
void BM_ReadRegValue_100000Keys(benchmark::State& state)
{
    Large().Use();
    CString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRegValue(MainKey, "Version", text, "STR"));
}
BENCHMARK(BM_ReadRegValue_100000Keys);

}  // namespace

BENCHMARK_MAIN();
