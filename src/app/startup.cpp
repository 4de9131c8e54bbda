#include "app/startup.h"

#include "app/globals.h"
#include "store/data_folder.h"

namespace zim {

Sistema::Sistema(Prompter& prompter) : session(prompter) {}

std::unique_ptr<Sistema> IniciaSistema(Prompter& prompter) {
    PreparaPastaDados();
    auto s = std::make_unique<Sistema>(prompter);
    s->dtm = std::make_unique<Tdtm>(ArquivoBancoDados(), s->session);
    s->dtmClone = std::make_unique<TdtmClone>(ArquivoBancoDados());
    return s;
}

}  // namespace zim
