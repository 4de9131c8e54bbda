// The real desktop program as a second copy meets it: it ends at once and
// silently while the first runs, and runs again once the first was killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/single_instance.h"
#include "support/fixture.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The program gets only these variables: its folders, lock folder, home and runtime folder all
// point at the temporary folder, the offscreen platform needs no display, and the pt_BR locale
// passes the regional check.
pid_t spawnProgram(const std::string& dir, const std::string& output) {
    std::vector<std::string> env = {"ZIM_DIR=" + dir,          "ZIM_LOCK_DIR=" + dir, "QT_QPA_PLATFORM=offscreen",
                                    "LANG=pt_BR.UTF-8",        "LC_ALL=pt_BR.UTF-8",  "HOME=" + dir,
                                    "XDG_RUNTIME_DIR=" + dir};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the given file, and standard error is then duplicated onto it, so
    // both land in one log.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* argv[] = {const_cast<char*>(ZIM_GUI), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, ZIM_GUI, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // -1 when the program could not be started.
    return rc == 0 ? pid : -1;
}

// Whether some process holds a lock on the file, read from /proc/locks so
// that looking never takes the lock itself.
bool lockHeld(const std::string& path) {
    // The file's inode number is matched in /proc/locks as ":inode " with the blank, so inode 12
    // does not match 123.
    struct stat st {};
    // A lock file that does not exist is not held.
    if (stat(path.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    std::string inode = ":" + std::to_string(st.st_ino) + " ";
    while (std::getline(locks, line))
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
}

// Polls every 50 ms without blocking; returns the exit status, -1 for a process ended by a signal,
// or nullopt when the limit passes first.
std::optional<int> waitExit(pid_t pid, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

}  // namespace

TEST(ProgramInstance, SecondCopyEndsSilentlyAndTheLockDiesWithTheFirst) {
    zim::test::TempDir dir;
    // The lock folder is set only while building the probe, to learn the lock file's path; the
    // probe does not try the lock until the end.
    setenv("ZIM_LOCK_DIR", dir.str().c_str(), 1);
    zim::SingleInstanceLock probe("Sistema_ZIM");
    unsetenv("ZIM_LOCK_DIR");

    pid_t first = spawnProgram(dir.str(), dir.str() + "/first.log");
    ASSERT_GT(first, 0);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!lockHeld(probe.path()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(lockHeld(probe.path())) << "the first copy never took the lock";

    pid_t second = spawnProgram(dir.str(), dir.str() + "/second.log");
    ASSERT_GT(second, 0);
    // The second copy must end by itself within 20 seconds, with status 0.
    auto status = waitExit(second, 20s);
    ASSERT_TRUE(status.has_value()) << "the second copy kept running";
    EXPECT_EQ(*status, 0);
    std::ifstream log(dir.str() + "/second.log");
    std::stringstream said;
    said << log.rdbuf();
    // Nothing may have been written to standard output or standard error.
    EXPECT_EQ(said.str(), "");

    // SIGKILL gives the first copy no chance to release anything itself, yet once it is reaped the
    // probe must get the lock.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    EXPECT_TRUE(probe.tryAcquire());
}
