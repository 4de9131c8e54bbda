#pragma once
// The user as zim-cli meets it: messages go to standard error; questions are
// answered from the command's options, and a question nobody answered stops
// the command with a clear error. Choices are answered the same way.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/prompter.h"

namespace zim {

class CliPrompter : public Prompter {
public:
    // "--sim" given: every Yes/No question is answered Yes.
    bool answerYes = false;
    // The answers of the choices, from the command's options: the item chosen
    // (its text as listed, or its number from 1), the folder, the user name
    // and the password.
    std::optional<std::string> choice, folder, user, password;
    // The files a command names: those it reads (its ARQUIVO words) and the
    // one it writes (--arquivo).
    std::vector<std::string> filesToOpen;
    std::optional<std::string> fileToSave;
    // "--silencioso" given: warnings and information are not printed;
    // errors and refusals still are.
    bool semAvisos = false;

    void warning(const std::string& text, const std::string& = {}) override {
        if (!semAvisos) print("Aviso", text);
    }
    void error(const std::string& text, const std::string& = {}) override { print("Erro", text); }
    void information(const std::string& text, const std::string& = {}) override {
        if (!semAvisos) print("Informação", text);
    }
    void message(const std::string& text) override { print("Mensagem", text); }
    bool question(const std::string& text, const std::string& = {}) override {
        if (answerYes) return true;
        throw erro(plain(text) + "\n(use --sim para responder Sim)");
    }

    std::optional<int> chooseItem(const std::string& text, const std::vector<std::string>& items,
                                  const std::string& = {}) override {
        if (!choice) throw erro(plain(text) + "\n(use --escolha para escolher um item da lista)");
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == *choice) return int(i);
        const int numero = numeroDoItem(*choice);
        if (numero < 1 || numero > int(items.size()))
            throw erro(plain(text) + "\n--escolha " + *choice + " não está na lista");
        return numero - 1;
    }
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& = {}) override {
        if (!folder) throw erro(plain(caption) + "\n(use --pasta para informar a pasta)");
        return folder;
    }
    std::optional<std::vector<std::string>> chooseFilesToOpen(const std::string& caption, const std::string&,
                                                              bool varios, const std::string& = {}) override {
        if (filesToOpen.empty()) throw erro(plain(caption) + "\n(informe o arquivo na linha de comando)");
        if (!varios && filesToOpen.size() > 1) throw erro(plain(caption) + "\n(informe um arquivo só)");
        return filesToOpen;
    }
    std::optional<std::string> chooseFileToSave(const std::string& caption, const std::string&,
                                                const std::string& = {}) override {
        if (!fileToSave) throw erro(plain(caption) + "\n(use --arquivo para informar o arquivo)");
        return fileToSave;
    }
    std::optional<Credentials> askCredentials(const std::string& caption) override {
        if (!user || !password) throw erro(plain(caption) + "\n(use --usuario e --senha para informá-los)");
        return Credentials{*user, *password};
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

protected:
    static void print(const char* kind, const std::string& text) {
        std::cerr << "zim-cli: " << kind << ": " << plain(text) << "\n";
    }

private:
    // The number of "--escolha 2"; 0 when the text is not a number.
    static int numeroDoItem(const std::string& text) {
        if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
        return std::stoi(text);
    }
};

}  // namespace zim
