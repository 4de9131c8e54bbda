#pragma once
// zim-cli run through the real binary on a data folder of its own, as the
// tests of the commands run it. A test's own `Cli` derives from it and adds
// the rows its commands need.
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/run_program.h"

namespace zim::test {

struct CliNaPasta {
    TempDir dir;
    ProgramRun operator()(std::vector<std::string> args) {
        return runProgram(ZIM_CLI, args, {{"ZIM_DIR", dir.str() + "/"}});
    }
};

}  // namespace zim::test
