/*
 * A scripted prompter: each question or choice is recorded as an entry, then answered from the
 * front of its own queue. It also splits a file filter text into captions and patterns. Queues are
 * consumed in call order, so a test must queue its answers in the order the routine asks.
 */
#include "base/prompter.h"

#include <stdexcept>

namespace zim {

bool RecordingPrompter::question(const std::string& text, const std::string& caption) {
    add("question", text, caption);
    return nextAnswer();
}

bool RecordingPrompter::questionDefaultNo(const std::string& text, const std::string& caption) {
    add("question", text, caption, true);
    return nextAnswer();
}

// Takes the oldest scripted Yes/No; with the queue empty, every further question gets
// defaultAnswer.
bool RecordingPrompter::nextAnswer() {
    if (answers_.empty()) return defaultAnswer;
    bool a = answers_.front();
    answers_.pop_front();
    return a;
}

namespace {
// Pops the next scripted choice; an empty queue reads as nullopt, the same as a user's cancel.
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
    // Kept so a test can check the offered list and pick an index against it.
    lastItems = items;
    return next(items_);
}

std::optional<std::string> RecordingPrompter::chooseFolder(const std::string& caption, const std::string& start) {
    add("folder", start, caption);
    return next(folders_);
}

std::optional<std::vector<std::string>> RecordingPrompter::chooseFilesToOpen(const std::string& caption,
                                                                             const std::string& filtro, bool,
                                                                             const std::string&) {
    add("open", filtro, caption);
    return next(opens_);
}

std::optional<std::string> RecordingPrompter::chooseFileToSave(const std::string& caption, const std::string&,
                                                               const std::string& proposto) {
    add("save", proposto, caption);
    return next(saves_);
}

std::optional<Prompter::Credentials> RecordingPrompter::askCredentials(const std::string& caption) {
    add("credentials", {}, caption);
    return next(credentials_);
}

// Splits on every "|" first: "Arquivos texto|*.txt;*.asc" gives two parts and one filter with the
// patterns "*.txt" and "*.asc".
std::vector<FiltroDeArquivo> LeFiltroDeArquivos(const std::string& filtro) {
    std::vector<std::string> partes;
    for (size_t inicio = 0;;) {
        const size_t barra = filtro.find('|', inicio);
        partes.push_back(filtro.substr(inicio, barra == std::string::npos ? std::string::npos : barra - inicio));
        if (barra == std::string::npos) break;
        inicio = barra + 1;
    }
    // An empty filter still yields one empty part above, so it is answered here as no filters
    // before it reaches the pairing check.
    if (filtro.empty()) return {};
    if (partes.size() % 2 != 0) throw std::invalid_argument("filtro de arquivos sem par: " + filtro);
    std::vector<FiltroDeArquivo> filtros;
    for (size_t i = 0; i < partes.size(); i += 2) {
        FiltroDeArquivo f{partes[i], {}};
        const std::string& padroes = partes[i + 1];
        for (size_t inicio = 0;;) {
            const size_t ponto = padroes.find(';', inicio);
            std::string p = padroes.substr(inicio, ponto == std::string::npos ? std::string::npos : ponto - inicio);
            // Empty patterns from a doubled or trailing ";" are dropped, so "*.txt;" gives only
            // "*.txt".
            if (!p.empty()) f.padroes.push_back(std::move(p));
            if (ponto == std::string::npos) break;
            inicio = ponto + 1;
        }
        filtros.push_back(std::move(f));
    }
    return filtros;
}

// Only the texts, in recording order, for comparing messages without their kinds or captions.
std::vector<std::string> RecordingPrompter::texts() const {
    std::vector<std::string> t;
    for (const auto& e : entries_) t.push_back(e.text);
    return t;
}

}  // namespace zim
