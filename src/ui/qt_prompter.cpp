/*
 * Shows the prompter's messages as modal Qt message boxes over the active window, with a
 * Portuguese caption when none is given and every line break turned into \n.
 */
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "base/globals.h"

namespace zim {

QString textoTela(const std::string& text) {
    QString s = QString::fromStdString(text);
    // CRLF is replaced first, so each pair becomes one line break and not two; lone CRs are
    // replaced after.
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}

namespace {
QString caption(const std::string& given, const char* fallback) {
    return given.empty() ? QString::fromUtf8(fallback) : QString::fromStdString(given);
}

void show(QMessageBox::Icon icon, const QString& title, const std::string& text) {
    // exec blocks in a local event loop until the box closes; the box lives only for that call.
    QMessageBox box(icon, title, textoTela(text), QMessageBox::Ok, QApplication::activeWindow());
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
    QMessageBox box(QMessageBox::Question, caption(cap, "Confirmação"), textoTela(text),
                    QMessageBox::Yes | QMessageBox::No, parent());
    // The standard buttons get Portuguese labels with Alt shortcuts S and N; any result but Yes
    // returns false.
    box.button(QMessageBox::Yes)->setText(QString::fromUtf8("&Sim"));
    box.button(QMessageBox::No)->setText(QString::fromUtf8("&Não"));
    return box.exec() == QMessageBox::Yes;
}

}  // namespace zim
