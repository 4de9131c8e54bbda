#include "base/prompter.h"

namespace zim {

bool RecordingPrompter::question(const std::string& text, const std::string& caption) {
    add("question", text, caption);
    if (answers_.empty()) return defaultAnswer;
    bool a = answers_.front();
    answers_.pop_front();
    return a;
}

std::vector<std::string> RecordingPrompter::texts() const {
    std::vector<std::string> t;
    for (const auto& e : entries_) t.push_back(e.text);
    return t;
}

}  // namespace zim
