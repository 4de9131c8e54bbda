#pragma once
// The named system-wide lock that keeps a second copy of the program from
// running. It is an advisory file lock, so the operating system releases it
// whenever the process ends, also when it is killed.
#include <string>

namespace zim {

class SingleInstanceLock {
public:
    // `name` names the lock ("Sistema_ZIM"); the lock file lives in
    // ZIM_LOCK_DIR when set, else in XDG_RUNTIME_DIR, else in /tmp.
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Tries to take the lock without waiting; false when another process holds it.
    bool tryAcquire();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace zim
