/*
 * Starts a program with posix_spawn and waits for it. Its argument list is the program path
 * followed by `args`, and its environment is this process's environment with each name in `env`
 * replaced. Standard output and standard error go to two files in a TempDir, which are read back
 * after the child ends and removed when the function returns.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/fixture.h"

extern char** environ;

namespace zim::test {

namespace {
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env) {
    TempDir dir;
    const std::string outPath = dir.str() + "/out", errPath = dir.str() + "/err";

    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The char pointers point into argStore and envStore, which must stay alive and unchanged
    // until posix_spawn has returned.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // An inherited entry is dropped when its name (the text before the first '=') is in `env`,
        // so "HOME" given in `env` appears once, with the new value.
        if (!env.count(entry.substr(0, entry.find('=')))) envStore.push_back(entry);
    }
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 of the child are opened onto the out and err files, created or
    // truncated.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ProgramRun run;
    // The path is used as given; posix_spawn does no PATH search.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // When the spawn fails, the result keeps status -1 and empty texts.
    if (rc != 0) return run;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child ended by a signal leaves status at -1.
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    // The files are read only after waitpid, once the child has finished writing them.
    run.out = readAll(outPath);
    run.err = readAll(errPath);
    return run;
}

}  // namespace zim::test
