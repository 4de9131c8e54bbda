#pragma once
// A SQLite file layer over the system's own that makes the n-th write, sync
// or truncate of any file fail as a full disk or a failing disk does. While
// it lives it is the default layer of every connection this process opens.
#include <sqlite3.h>

namespace zim::test {

class FailingVfs {
public:
    FailingVfs();
    ~FailingVfs();
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

    // Fails operation number `n` from now (1 = the next one); 0 fails none.
    void failAt(int n);
    // Writes, syncs and truncates counted since the last failAt.
    int operations() const;
    // The kind of the operation that failed: 'w' write, 's' sync, 't' truncate; 0 when none failed.
    char failedKind() const;

private:
    sqlite3_vfs vfs_{};
    sqlite3_vfs* previous_ = nullptr;
};

}  // namespace zim::test
