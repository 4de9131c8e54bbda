#pragma once
// The record rules' conversation with the user about the grid that shows a
// view: a warning or refusal names the column the grid goes back to before
// the message is shown.
#include <string>

#include "base/errors.h"
#include "base/prompter.h"
#include "base/session.h"

namespace zim {

struct Fala {
    AppSession& session;
    const char* grade;
    void volta(const char* campo) { session.requestReturnColumn(grade, campo); }
    // A null column warns without moving the grid.
    void avisa(const char* campo, const std::string& texto) {
        if (campo) volta(campo);
        session.prompter().warning(texto);
    }
    [[noreturn]] void recusa(const char* campo, const std::string& texto) {
        volta(campo);
        throw erro(texto);
    }
};

}  // namespace zim
