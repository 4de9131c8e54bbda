#pragma once
// Runs a built program of the project with arguments and extra environment,
// and collects its exit status, standard output and standard error.
#include <map>
#include <string>
#include <vector>

namespace zim::test {

struct ProgramRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out, err;
};

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {});

}  // namespace zim::test
