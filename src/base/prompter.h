#pragma once
// The user, as every rule and routine speaks to it. The desktop answers with
// dialogs, tests with a script, zim-cli from its options.
#include <deque>
#include <string>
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
};

// Records every message in order and answers questions from a script; used by
// tests and wherever messages are collected instead of shown.
class RecordingPrompter : public Prompter {
public:
    struct Entry {
        std::string kind;  // "warning", "error", "information", "message", "question"
        std::string text;
        std::string caption;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    void warning(const std::string& text, const std::string& caption = {}) override { add("warning", text, caption); }
    void error(const std::string& text, const std::string& caption = {}) override { add("error", text, caption); }
    void information(const std::string& text, const std::string& caption = {}) override {
        add("information", text, caption);
    }
    void message(const std::string& text) override { add("message", text, {}); }
    bool question(const std::string& text, const std::string& caption = {}) override;

    // Answers for the next questions, in order. With none left, a question is
    // answered with `defaultAnswer`.
    void answer(bool yes) { answers_.push_back(yes); }
    bool defaultAnswer = false;

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> texts() const;
    std::string last() const { return entries_.empty() ? std::string() : entries_.back().text; }
    void clear() { entries_.clear(); }

private:
    void add(const char* kind, const std::string& text, const std::string& caption) {
        entries_.push_back({kind, text, caption});
    }
    std::vector<Entry> entries_;
    std::deque<bool> answers_;
};

}  // namespace zim
