// Enumeration of a large key, as the uninstaller and the shared-file table meet it: every subkey and every value in order.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/Machine.h"
#include "platform/win/WinReg.h"

namespace {

// A machine with one key of `count` subkeys and one key of `count` values.
class EnumMachine {
public:
    // Both keys are filled within one transaction, and the key for the values stays open
    // throughout, so that the setup of 20,000 entries each does not take a transaction per entry.
    explicit EnumMachine(int count)
    {
        char pattern[] = "/tmp/velbench-enum-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        m_root = pattern;
        win::SetMachineRoot(m_root);
        RegBeginTransaction();
        HKEY values = nullptr;
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &values, nullptr);
        for (int i = 0; i < count; ++i) {
            char name[96];
            // Creates the subkeys in scattered order: 0, 7919, 15838, 3757 and so on for a count
            // of 20,000. Each number occurs once because 7919 and the count share no factor; a
            // multiple of 7919 would produce duplicates. The product must also fit an int, which
            // holds up to a count of about 271,000.
            std::snprintf(name, sizeof name, "SOFTWARE\\Large\\Key%06d", (i * 7919) % count);
            HKEY key = nullptr;
            RegCreateKeyEx(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            RegCloseKey(key);
            // The buffer is reused, now for a value name. Unlike the subkeys, the values are added
            // in ascending order.
            std::snprintf(name, sizeof name, "C:\\Program Files\\Common\\file%06d.dll", i);
            const DWORD one = 1;
            RegSetValueEx(values, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        }
        RegCloseKey(values);
        RegEndTransaction(TRUE);
    }
    ~EnumMachine()
    {
        // Errors during removal are ignored, so the destructor does not throw at exit.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    void Use() const { win::SetMachineRoot(m_root); }

private:
    std::string m_root;
};

EnumMachine& Machine()
{
    // Built on the first call, which both benchmarks make before their timing loop.
    static EnumMachine machine(20000);
    return machine;
}

// RegEnumKeyEx over index 0, 1, 2, ... until ERROR_NO_MORE_ITEMS, as CRegistry's enumeration does.
void BM_EnumerateSubkeys(benchmark::State& state)
{
    Machine().Use();
    long long seen = 0;
    for (auto _ : state) {
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Large", 0, KEY_READ, &key);
        char name[256];
        DWORD index = 0;
        for (;; ++index) {
            // The call takes the buffer size in this variable and returns the name's length in it,
            // so it must be set again for every entry; otherwise a longer name after a shorter one
            // would not fit.
            DWORD length = sizeof name;
            // Any nonzero result ends the walk, an error as well as the end of the list. A subkeys
            // counter of 20,000 confirms that the walk was complete.
            if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != 0)
                break;
        }
        RegCloseKey(key);
        // The index that failed equals the number of entries read, as counting starts at 0.
        seen = index;
    }
    state.counters["subkeys"] = static_cast<double>(seen);
    // kIsRate divides the total by the measured time: 20,000 subkeys in half a second are shown as
    // 40,000 per second.
    state.counters["subkeys/s"] = benchmark::Counter(static_cast<double>(seen) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
// One iteration is enough, as it already makes 20,000 successful calls.
BENCHMARK(BM_EnumerateSubkeys)->Unit(benchmark::kMillisecond)->Iterations(1);

// RegEnumValue over the 20,000 values of the shared-file table.
void BM_EnumerateValues(benchmark::State& state)
{
    Machine().Use();
    long long seen = 0;
    for (auto _ : state) {
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0, KEY_READ, &key);
        char name[512];
        // Room for 16 bytes, while each value holds a four-byte DWORD.
        BYTE data[16];
        DWORD index = 0;
        for (;; ++index) {
            DWORD length = sizeof name;
            // Like the name length, the data size is overwritten by each call and has to be
            // restored before the next one.
            DWORD size = sizeof data;
            if (RegEnumValue(key, index, name, &length, nullptr, nullptr, data, &size) != 0)
                break;
        }
        RegCloseKey(key);
        seen = index;
    }
    // Should equal the 20,000 values written by the constructor; a smaller number means that the
    // loop stopped early.
    state.counters["values"] = static_cast<double>(seen);
    state.counters["values/s"] = benchmark::Counter(static_cast<double>(seen) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnumerateValues)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
