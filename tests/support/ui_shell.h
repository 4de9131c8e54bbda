#pragma once
// A main window with every other window over a fresh data folder of its own,
// answering through a recording prompter. For the window tests only (Qt).
#include <memory>

#include "app/startup.h"
#include "declarants/module_rules.h"
#include "support/fixture.h"
#include "ui/main_window.h"
#include "ui/windows.h"

namespace zim::test {

struct Shell {
    ZimWorld world;
    Sistema sistema;
    std::unique_ptr<TfrmPrincipal> principal;
    Janelas janelas;

    // `tela` answers in place of the recording prompter (the real message
    // boxes, for a test that presses their keys).
    explicit Shell(Prompter* tela = nullptr) : sistema(tela ? *tela : world.prompter) {
        principal = std::make_unique<TfrmPrincipal>(sistema);
        sistema.dtm = CriaTdtm(world.databaseFile, sistema.session);
        sistema.dtmClone = std::make_unique<TdtmClone>(world.databaseFile);
        CriaJanelas(*principal, sistema, janelas);
    }
    RecordingPrompter& prompter() { return world.prompter; }
};

}  // namespace zim::test
