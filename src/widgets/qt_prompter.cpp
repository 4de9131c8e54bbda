/*
 * Implements Prompter with Qt modal dialogs: message boxes, yes/no questions, an item pick, folder
 * and file choosers, and a credentials prompt. Every message text goes through textoTela, boxes
 * show it as plain text, and an empty caption falls back to a Portuguese title through caption.
 * Dialogs are parented to the application's active window. The choosers and askCredentials return
 * std::nullopt when the user cancels.
 */
#include "widgets/qt_prompter.h"

#include "widgets/password_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "base/globals.h"
#include "widgets/guard.h"

namespace zim {

// Example: "A\r\n  B\rC" becomes "A\n  B\nC" after the three replacements and "A\nB\nC" after the
// regex. Replacing the lone '\r' first would turn each "\r\n" into two breaks.
QString textoTela(const std::string& text) {
    QString s = QString::fromStdString(text);
    // "\r\n" and "\n\r" are one line break each, like a lone "\r"; the blank
    // some texts put after a break would only push the next line right.
    s.replace("\r\n", "\n");
    s.replace("\n\r", "\n");
    s.replace('\r', '\n');
    // Static, so the pattern is compiled once and then reused by every call.
    static const QRegularExpression brancosNoInicioDaLinha("\n +");
    s.replace(brancosNoInicioDaLinha, "\n");
    return s;
}

namespace {
QString caption(const std::string& given, const char* fallback) {
    return given.empty() ? QString::fromUtf8(fallback) : QString::fromStdString(given);
}

void show(QMessageBox::Icon icon, const QString& title, const std::string& text) {
    // With no active window the parent is null and the box stands alone.
    QMessageBox box(icon, title, textoTela(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("dlgMensagem");
    // Texts may come from outside (a server's answer): never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
}  // namespace

QWidget* QtPrompter::parent() { return QApplication::activeWindow(); }

void QtPrompter::warning(const std::string& text, const std::string& cap) {
    show(QMessageBox::Warning, caption(cap, "Aviso"), text);
}

void QtPrompter::error(const std::string& text, const std::string& cap) {
    show(QMessageBox::Critical, caption(cap, "Erro"), text);
}

void QtPrompter::information(const std::string& text, const std::string& cap) {
    show(QMessageBox::Information, caption(cap, "Informação"), text);
}

void QtPrompter::message(const std::string& text) {
    show(QMessageBox::NoIcon, QString::fromUtf8(TituloAplicacao), text);
}

bool QtPrompter::question(const std::string& text, const std::string& cap) {
    return pergunta(text, cap, QMessageBox::Yes);
}

// Same box as question, but No is the default, so Enter answers No.
bool QtPrompter::questionDefaultNo(const std::string& text, const std::string& cap) {
    return pergunta(text, cap, QMessageBox::No);
}

bool QtPrompter::pergunta(const std::string& text, const std::string& cap, QMessageBox::StandardButton padrao) {
    QMessageBox box(QMessageBox::Question, caption(cap, "Confirmação"), textoTela(text),
                    QMessageBox::Yes | QMessageBox::No, parent());
    box.setObjectName("dlgPergunta");
    box.setTextFormat(Qt::PlainText);
    // Labels are put in Portuguese, with & marking Alt+S and Alt+N as accelerators.
    box.button(QMessageBox::Yes)->setText(QString::fromUtf8("&Sim"));
    box.button(QMessageBox::No)->setText(QString::fromUtf8("&Não"));
    box.setDefaultButton(padrao);
    // Any result other than Yes, such as Escape or closing the box, counts as No.
    return box.exec() == QMessageBox::Yes;
}

std::optional<int> QtPrompter::chooseItem(const std::string& text, const std::vector<std::string>& items,
                                          const std::string& cap) {
    QStringList lista;
    for (const auto& item : items) lista << QString::fromStdString(item);
    bool ok = false;
    const QString escolhido =
        QInputDialog::getItem(parent(), caption(cap, "Seleção"), textoTela(text), lista, 0, false, &ok);
    if (!ok) return std::nullopt;
    // The index is looked up by text, so with duplicate items the first match wins: in
    // {"A","B","A"}, picking the last "A" returns 0.
    const int indice = int(lista.indexOf(escolhido));
    if (indice < 0) return std::nullopt;
    return indice;
}

std::optional<std::string> QtPrompter::chooseFolder(const std::string& cap, const std::string& start) {
    const QString pasta = QFileDialog::getExistingDirectory(parent(), caption(cap, "Selecione a pasta"),
                                                            QString::fromStdString(start));
    // A cancelled dialog returns an empty string, which is mapped to nullopt.
    if (pasta.isEmpty()) return std::nullopt;
    return pasta.toStdString();
}

namespace {

// "Arquivos texto (*.txt);;Arquivos ASCII (*.asc)", as QFileDialog takes it.
QString filtroQt(const std::string& filtro) {
    QStringList filtros;
    // Each filter read from the text becomes "legenda (p1 p2)", and the entries are joined with
    // ";;".
    for (const FiltroDeArquivo& f : LeFiltroDeArquivos(filtro)) {
        QStringList padroes;
        for (const std::string& p : f.padroes) padroes << QString::fromStdString(p);
        filtros << QString::fromStdString(f.legenda) + " (" + padroes.join(' ') + ")";
    }
    return filtros.join(";;");
}

}  // namespace

std::optional<std::vector<std::string>> QtPrompter::chooseFilesToOpen(const std::string& cap,
                                                                       const std::string& filtro, bool varios,
                                                                       const std::string& start) {
    const QString titulo = caption(cap, "Abrir"), inicio = QString::fromStdString(start);
    QStringList arquivos;
    // varios allows several files; a single choice is wrapped in the same list, so both paths
    // return a vector.
    if (varios) {
        arquivos = QFileDialog::getOpenFileNames(parent(), titulo, inicio, filtroQt(filtro));
    } else if (const QString a = QFileDialog::getOpenFileName(parent(), titulo, inicio, filtroQt(filtro));
               !a.isEmpty()) {
        arquivos << a;
    }
    if (arquivos.isEmpty()) return std::nullopt;
    std::vector<std::string> caminhos;
    for (const QString& a : arquivos) caminhos.push_back(a.toStdString());
    return caminhos;
}

std::optional<std::string> QtPrompter::chooseFileToSave(const std::string& cap, const std::string& filtro,
                                                        const std::string& proposto) {
    const QString arquivo = QFileDialog::getSaveFileName(parent(), caption(cap, "Salvar"),
                                                         QString::fromStdString(proposto), filtroQt(filtro));
    if (arquivo.isEmpty()) return std::nullopt;
    return arquivo.toStdString();
}

std::optional<Prompter::Credentials> QtPrompter::askCredentials(const std::string& cap) {
    TfrmSolicitaSenha dialogo(caption(cap, "Senha de acesso ao servidor proxy"), parent());
    // The dialog lives on the stack; rejecting or closing it yields nullopt, and both texts are
    // returned as typed.
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    return Credentials{dialogo.edtUsuarioProxy->text().toStdString(), dialogo.edtSenhaProxy->text().toStdString()};
}

}  // namespace zim
