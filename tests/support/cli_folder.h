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
    // The company 11222333000181 / CCM 12345679 with service 01011, and its
    // month `mes` ("MM/aaaa") open; false when either command failed.
    bool empresaComMes(const std::string& mes) {
        const bool declarante =
            (*this)({"declarante", "incluir", "TP_DEC=1", "CD_CNPJ_CPF_DEC=11222333000181", "CD_CCM_DEC=12345679",
                     "NM_RZSOC_DEC=EMPRESA", "CD_LOGR_DEC=RUA", "NM_LOGR_DEC=A", "NR_LOGR_DEC=1", "NM_BAIR_DEC=B",
                     "CD_CEP_DEC=01001000", "NR_SERV=01011"})
                .status == 0;
        return declarante &&
               (*this)({"mes", "abrir", "--cnpj", "11222333000181", "--ccm", "12345679", "--mes", mes}).status == 0;
    }
};

}  // namespace zim::test
