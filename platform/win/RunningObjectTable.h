// The machine's running-object table: entries under <root>/rot/, each a file held locked by a live process.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinCom.h"

namespace win {

// An entry is the file "<root>/rot/{CLASS-ID}.<pid>.<n>", created under a
// temporary name, locked exclusively (flock) and then renamed into place, so
// that every entry a reader sees is already locked while its holder lives.
// The lock ends with the holder's process (also when it is killed), and its
// descriptor is not inherited by programs the holder starts; an entry whose
// file nobody holds locked is stale and does not count. Readers probe with a
// shared lock, so two readers never mistake each other for a holder.
class RunningObjectTable {
public:
    // One entry as `velmachine show` lists it.
    struct Entry {
        std::string classId;  // "{...}", upper case
        long processId = 0;   // the holder's process id as it recorded it
        bool live = false;    // held by a live process
    };

    // Adds an entry for `clsid` held by this process and keeps a reference to
    // `object` (null is allowed) until Revoke. Stale entries of the same class
    // are removed on the way. S_OK with the registration number, E_FAIL (last
    // error set) when the table cannot be written.
    static HRESULT Register(IUnknown* object, const CLSID& clsid, DWORD& registration);
    // Removes an entry of this process; E_INVALIDARG for an unknown number.
    static HRESULT Revoke(DWORD registration);
    // S_OK with an object (AddRef'ed) when a live entry for `clsid` exists:
    // this process's own registered object, else a stand-in for the other
    // process's one. MK_E_UNAVAILABLE otherwise.
    static HRESULT Find(const CLSID& clsid, IUnknown** object);
    // Every entry file of the table, live or stale, in name order.
    static std::vector<Entry> Entries();

    // The host directory of the table of the current machine root.
    static std::string Directory();
};

}  // namespace win
