#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace zim {

namespace {
std::string lockDir() {
    for (const char* name : {"ZIM_LOCK_DIR", "XDG_RUNTIME_DIR"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "/tmp";
}
}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    path_ = lockDir() + "/" + name + "-" + std::to_string(getuid()) + ".lock";
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) close(fd_);
}

bool SingleInstanceLock::tryAcquire() {
    if (fd_ >= 0) return true;
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file the program cannot tell whether another copy runs;
    // it runs rather than refusing to start.
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace zim
