#pragma once
// The user as zim-cli meets it: messages go to standard error; questions are
// answered from the command's options, and a question nobody answered stops
// the command with a clear error.
#include <iostream>
#include <string>

#include "base/erro.h"
#include "base/prompter.h"

namespace zim {

class CliPrompter : public Prompter {
public:
    // "--sim" given: every Yes/No question is answered Yes.
    bool answerYes = false;

    void warning(const std::string& text, const std::string& = {}) override { print("Aviso", text); }
    void error(const std::string& text, const std::string& = {}) override { print("Erro", text); }
    void information(const std::string& text, const std::string& = {}) override { print("Informação", text); }
    void message(const std::string& text) override { print("Mensagem", text); }
    bool question(const std::string& text, const std::string& = {}) override {
        if (answerYes) return true;
        throw erro(plain(text) + "\n(use --sim para responder Sim)");
    }

    // Messages keep their "\r" line breaks in the core; a terminal wants "\n".
    static std::string plain(std::string text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c != '\r' && c != '\n') {
                out += c;
                continue;
            }
            out += '\n';
            // "\r\n" and "\n\r" are one line break each.
            const char outro = c == '\r' ? '\n' : '\r';
            if (i + 1 < text.size() && text[i + 1] == outro) ++i;
        }
        return out;
    }

private:
    static void print(const char* kind, const std::string& text) {
        std::cerr << "zim-cli: " << kind << ": " << plain(text) << "\n";
    }
};

}  // namespace zim
