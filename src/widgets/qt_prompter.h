/*
 * Declares QtPrompter, the Prompter that uses Qt dialogs, together with textoTela, which turns the
 * line breaks of core texts into display form. The empty default captions let each method pick its
 * own Portuguese title.
 */
#pragma once
// The user through Qt message boxes. Texts keep the system's "\r" line
// breaks in the core; they become real line breaks here.
#include <QMessageBox>
#include <QString>

#include "base/prompter.h"

class QWidget;

namespace zim {

// Free function: turns every "\r\n", "\n\r" and lone "\r" into "\n", and drops the blanks that
// start a line.
QString textoTela(const std::string& text);

class QtPrompter : public Prompter {
public:
    void warning(const std::string& text, const std::string& caption = {}) override;
    void error(const std::string& text, const std::string& caption = {}) override;
    void information(const std::string& text, const std::string& caption = {}) override;
    void message(const std::string& text) override;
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

private:
    // The active window, or null when none is active.
    static QWidget* parent();
    // Shared by question and questionDefaultNo; padrao is the button that Enter selects.
    static bool pergunta(const std::string& text, const std::string& caption, QMessageBox::StandardButton padrao);
};

}  // namespace zim
