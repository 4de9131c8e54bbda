#pragma once
// The user, as every rule and routine speaks to it. The desktop answers with
// dialogs, tests with a script, zim-cli from its options.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zim {

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void warning(const std::string& text, const std::string& caption = {}) = 0;
    virtual void error(const std::string& text, const std::string& caption = {}) = 0;
    virtual void information(const std::string& text, const std::string& caption = {}) = 0;
    // A plain message box captioned with the application title.
    virtual void message(const std::string& text) = 0;
    // A Yes/No question: true for Yes.
    virtual bool question(const std::string& text, const std::string& caption = {}) = 0;
    // The question before something that cannot be undone: "Não" is the
    // default answer, so an Enter pressed out of habit keeps the data. Where
    // nothing is pressed (a script, an option) it is the plain question.
    virtual bool questionDefaultNo(const std::string& text, const std::string& caption = {}) {
        return question(text, caption);
    }

    // The choices a routine asks for; each gives nullopt when the user cancels.
    // One item of a list: its index in `items`.
    virtual std::optional<int> chooseItem(const std::string& text, const std::vector<std::string>& items,
                                          const std::string& caption = {}) = 0;
    // A folder: its path. `start` is the folder the choice begins in.
    virtual std::optional<std::string> chooseFolder(const std::string& caption, const std::string& start = {}) = 0;
    // Files, offered through `filtro` as the windows write it: captions and
    // their patterns in turn, separated by "|" ("Arquivos texto|*.txt|Arquivos
    // ASCII|*.asc"; several patterns of one caption separated by ";").
    // Existing files to read: one, or several when `varios`; their paths.
    virtual std::optional<std::vector<std::string>> chooseFilesToOpen(const std::string& caption,
                                                                      const std::string& filtro, bool varios,
                                                                      const std::string& start = {}) = 0;
    // A file to write: its path. `proposto` is the path proposed.
    virtual std::optional<std::string> chooseFileToSave(const std::string& caption, const std::string& filtro,
                                                        const std::string& proposto = {}) = 0;
    // A user name and its password (first and second), such as a proxy's.
    using Credentials = std::pair<std::string, std::string>;
    virtual std::optional<Credentials> askCredentials(const std::string& caption) = 0;
};

// The pairs of a file filter written as "caption|patterns|caption|patterns";
// a filter with an odd number of parts is a programming error.
struct FiltroDeArquivo {
    std::string legenda;
    std::vector<std::string> padroes;  // "*.txt"
    friend bool operator==(const FiltroDeArquivo&, const FiltroDeArquivo&) = default;
};
std::vector<FiltroDeArquivo> LeFiltroDeArquivos(const std::string& filtro);

// Records every message in order and answers questions from a script; used by
// tests and wherever messages are collected instead of shown.
class RecordingPrompter : public Prompter {
public:
    struct Entry {
        // "warning", "error", "information", "message", "question", "item",
        // "folder", "open" (the filter as text), "save" (the path proposed),
        // "credentials"
        std::string kind;
        std::string text;
        std::string caption;
        bool defaultNo = false;  // a question whose default answer is "Não"
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    void warning(const std::string& text, const std::string& caption = {}) override { add("warning", text, caption); }
    void error(const std::string& text, const std::string& caption = {}) override { add("error", text, caption); }
    void information(const std::string& text, const std::string& caption = {}) override {
        add("information", text, caption);
    }
    void message(const std::string& text) override { add("message", text, {}); }
    bool question(const std::string& text, const std::string& caption = {}) override;
    bool questionDefaultNo(const std::string& text, const std::string& caption = {}) override;

    std::optional<int> chooseItem(const std::string& text, const std::vector<std::string>& items,
                                  const std::string& caption = {}) override;
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& start = {}) override;
    std::optional<std::vector<std::string>> chooseFilesToOpen(const std::string& caption, const std::string& filtro,
                                                              bool varios, const std::string& start = {}) override;
    std::optional<std::string> chooseFileToSave(const std::string& caption, const std::string& filtro,
                                                const std::string& proposto = {}) override;
    std::optional<Credentials> askCredentials(const std::string& caption) override;

    // Answers for the next questions, in order. With none left, a question is
    // answered with `defaultAnswer`.
    void answer(bool yes) { answers_.push_back(yes); }
    bool defaultAnswer = false;
    // The list the last "item" choice offered.
    std::vector<std::string> lastItems;
    // Answers for the next choices of each kind, in order; nullopt is a
    // cancel. With none left, a choice is cancelled.
    void answerItem(std::optional<int> index) { items_.push_back(index); }
    void answerFolder(std::optional<std::string> path) { folders_.push_back(std::move(path)); }
    void answerFilesToOpen(std::optional<std::vector<std::string>> paths) { opens_.push_back(std::move(paths)); }
    void answerFileToSave(std::optional<std::string> path) { saves_.push_back(std::move(path)); }
    void answerCredentials(std::optional<Credentials> credentials) { credentials_.push_back(std::move(credentials)); }

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> texts() const;
    std::string last() const { return entries_.empty() ? std::string() : entries_.back().text; }
    void clear() { entries_.clear(); }

private:
    void add(const char* kind, const std::string& text, const std::string& caption, bool defaultNo = false) {
        entries_.push_back({kind, text, caption, defaultNo});
    }
    bool nextAnswer();
    std::vector<Entry> entries_;
    std::deque<bool> answers_;
    std::deque<std::optional<int>> items_;
    std::deque<std::optional<std::string>> folders_;
    std::deque<std::optional<std::vector<std::string>>> opens_;
    std::deque<std::optional<std::string>> saves_;
    std::deque<std::optional<Credentials>> credentials_;
};

}  // namespace zim
