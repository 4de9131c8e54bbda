/*
 * Builds a Sistema: the session from the prompter first, then the data folder is prepared before
 * Tdtm and then TdtmClone open the same database file in it.
 */
#include "app/startup.h"

#include "base/globals.h"
#include "declarants/module_rules.h"
#include "store/data_folder.h"

namespace zim {

Sistema::Sistema(Prompter& prompter) : session(prompter) {}

void CriaModulosDados(Sistema& sistema) {
    PreparaPastaDados();
    sistema.dtm = CriaTdtm(ArquivoBancoDados(), sistema.session);
    sistema.dtmClone = std::make_unique<TdtmClone>(ArquivoBancoDados());
}

std::unique_ptr<Sistema> IniciaSistema(Prompter& prompter) {
    auto s = std::make_unique<Sistema>(prompter);
    CriaModulosDados(*s);
    return s;
}

}  // namespace zim
