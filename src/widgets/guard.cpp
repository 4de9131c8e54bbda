/*
 * Runs actions inside the exception boundary, turning whatever they throw into text for the
 * installed session's prompter, or for standard error.
 */
#include "widgets/guard.h"

#include <exception>
#include <iostream>

#include "base/errors.h"
#include "base/prompter.h"
#include "base/session.h"

namespace zim {

namespace {
AppSession* guardSession = nullptr;

// Last resort when even the message box failed: the message is not lost.
void printToStandardError(const std::string& text) noexcept {
    try {
        std::cerr << "zim: " << text << "\n";
    } catch (...) {
    }
}
}  // namespace

void installGuardSession(AppSession* session) { guardSession = session; }

bool guarded(Prompter& prompter, const std::function<void()>& action) noexcept {
    std::string text;
    try {
        action();
        return true;
    } catch (...) {
        try {
            // The text is read inside the catch, where the exception is still current; if that
            // throws, a fixed message is used.
            text = textOfCurrentException();
        } catch (...) {
            text = "Erro inesperado.";
        }
    }
    try {
        prompter.error(text);
    } catch (...) {
        printToStandardError(text);
    }
    return false;
}

bool guarded(const std::function<void()>& action) noexcept {
    // With no session installed nothing reaches the user; the text only goes to standard error.
    if (guardSession) return guarded(guardSession->prompter(), action);
    try {
        action();
        return true;
    } catch (...) {
        try {
            printToStandardError(textOfCurrentException());
        } catch (...) {
        }
        return false;
    }
}

}  // namespace zim
