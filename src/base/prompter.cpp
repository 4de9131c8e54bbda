#include "base/prompter.h"

namespace zim {

bool RecordingPrompter::question(const std::string& text, const std::string& caption) {
    add("question", text, caption);
    return nextAnswer();
}

bool RecordingPrompter::questionDefaultNo(const std::string& text, const std::string& caption) {
    add("question", text, caption, true);
    return nextAnswer();
}

bool RecordingPrompter::nextAnswer() {
    if (answers_.empty()) return defaultAnswer;
    bool a = answers_.front();
    answers_.pop_front();
    return a;
}

namespace {
template <typename T>
std::optional<T> next(std::deque<std::optional<T>>& script) {
    if (script.empty()) return std::nullopt;
    auto answer = std::move(script.front());
    script.pop_front();
    return answer;
}
}  // namespace

std::optional<int> RecordingPrompter::chooseItem(const std::string& text, const std::vector<std::string>& items,
                                                 const std::string& caption) {
    add("item", text, caption);
    lastItems = items;
    return next(items_);
}

std::optional<std::string> RecordingPrompter::chooseFolder(const std::string& caption, const std::string& start) {
    add("folder", start, caption);
    return next(folders_);
}

std::optional<Prompter::Credentials> RecordingPrompter::askCredentials(const std::string& caption) {
    add("credentials", {}, caption);
    return next(credentials_);
}

std::vector<std::string> RecordingPrompter::texts() const {
    std::vector<std::string> t;
    for (const auto& e : entries_) t.push_back(e.text);
    return t;
}

}  // namespace zim
