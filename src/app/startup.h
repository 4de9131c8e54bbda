#pragma once
// What the program and zim-cli share to start: the data folder, the session
// and the two data modules, created in that order.
#include <memory>

#include "base/session.h"
#include "store/dtm.h"

namespace zim {

class Prompter;

struct Sistema {
    explicit Sistema(Prompter& prompter);
    AppSession session;
    std::unique_ptr<Tdtm> dtm;
    std::unique_ptr<TdtmClone> dtmClone;
};

// Prepares the data folder under DiretorioSistema and creates the two data
// modules on it, main module first. Raises erro with the user's message on
// failure.
void CriaModulosDados(Sistema& sistema);
// A session with its data modules, as zim-cli starts.
std::unique_ptr<Sistema> IniciaSistema(Prompter& prompter);

}  // namespace zim
