/*
 * A SQLite VFS that wraps the current default one and makes a chosen write, truncate or sync fail,
 * counting those three kinds of call across every file opened through it. The constructor copies
 * the default VFS, swaps in shimOpen and registers the copy as the new default. shimOpen lays the
 * real file just past a ShimFile header in the buffer SQLite provides and gives the file kMethods,
 * which forward every call. The shared `state` means only one FailingVfs can exist at a time;
 * failAt restarts the count, and operations and failedKind report it.
 */
#include "support/failing_vfs.h"

#include <cstring>
#include <stdexcept>

namespace zim::test {

namespace {

// count is the number of counted calls since construction or the last failAt; failAt 0 never
// matches, because count is incremented before the test and so starts at 1; failedKind is 'w',
// 't', 's' or 0.
struct State {
    sqlite3_vfs* real = nullptr;
    int count = 0;
    int failAt = 0;
    char failedKind = 0;
} state;

// base must come first so the sqlite3_file pointer SQLite passes can be cast to ShimFile; real
// points into the same buffer, right after this struct.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

// Only the call on which count reaches failAt fails; later calls pass again. E.g. after failAt(3),
// write (1) and sync (2) succeed, the next write (3) returns SQLITE_FULL, and failedKind becomes
// 'w'.
bool failsNow(char kind) {
    if (++state.count != state.failAt) return false;
    state.failedKind = kind;
    return true;
}

int shimClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int shimRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int shimWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (failsNow('w')) return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (failsNow('t')) return SQLITE_IOERR_TRUNCATE;
    return real(f)->pMethods->xTruncate(real(f), size);
}
int shimSync(sqlite3_file* f, int flags) {
    if (failsNow('s')) return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int shimLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int shimUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int shimCheckReserved(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int shimControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int shimSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int shimDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shimShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), i, sz, ext, p);
}
int shimShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void shimShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shimShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int shimFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int shimUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// The entries follow sqlite3_io_methods' field order; version 3 is the one that includes the
// shared-memory and fetch members.
const sqlite3_io_methods kMethods = {3,           shimClose,     shimRead,       shimWrite,      shimTruncate,
                                     shimSync,    shimFileSize,  shimLock,       shimUnlock,     shimCheckReserved,
                                     shimControl, shimSectorSize, shimDevice,    shimShmMap,     shimShmLock,
                                     shimShmBarrier, shimShmUnmap, shimFetch,    shimUnfetch};

// pMethods is cleared first and set only when the real open left its file with methods, since
// SQLite calls xClose only on a file whose pMethods is non-null. Opens are not counted.
int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->base.pMethods = nullptr;
    const int rc = state.real->xOpen(state.real, name, shim->real, flags, outFlags);
    if (shim->real->pMethods) shim->base.pMethods = &kMethods;
    return rc;
}

}  // namespace

// Refuses to run when there is no default VFS or another FailingVfs is active. szOsFile makes room
// for the ShimFile header plus the real file, and the copy keeps every other method of the
// previous VFS.
FailingVfs::FailingVfs() {
    previous_ = sqlite3_vfs_find(nullptr);
    if (!previous_ || state.real) throw std::logic_error("FailingVfs: one at a time, over the system's layer");
    state = State{previous_, 0, 0, 0};
    vfs_ = *previous_;
    vfs_.zName = "zim-failing";
    vfs_.szOsFile = int(sizeof(ShimFile)) + previous_->szOsFile;
    vfs_.xOpen = shimOpen;
    vfs_.pNext = nullptr;
    sqlite3_vfs_register(&vfs_, 1);
}

// Restores the previous VFS as default and clears the shared state, so another FailingVfs can be
// made.
FailingVfs::~FailingVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(previous_, 1);
    state = State{};
}

// The count restarts at zero, so n counts from the next write, truncate or sync.
void FailingVfs::failAt(int n) {
    state.count = 0;
    state.failAt = n;
    state.failedKind = 0;
}

// The count taken with failAt left at 0 gives how many counted calls a step makes, which bounds
// the values worth passing to failAt.
int FailingVfs::operations() const { return state.count; }
char FailingVfs::failedKind() const { return state.failedKind; }

}  // namespace zim::test
