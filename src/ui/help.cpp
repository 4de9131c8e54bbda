#include "ui/help.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/globals.h"
#include "ui/guard.h"

namespace zim {

namespace {

// One viewer for the whole run; each call brings it forward at the topic.
class HelpViewer : public QDialog {
public:
    HelpViewer() {
        setObjectName("frmAjuda");
        setWindowTitle(QString::fromUtf8("Ajuda do Sistema ZIM"));
        resize(640, 480);
        browser_ = new QTextBrowser(this);
        browser_->setObjectName("browserAjuda");
        browser_->setOpenLinks(true);
        auto* close = new QPushButton(QString::fromUtf8("Fechar"), this);
        connectGuarded(close, &QPushButton::clicked, this, &QDialog::close);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(browser_);
        layout->addWidget(close, 0, Qt::AlignRight);
    }
    void showPage(const QString& page) {
        browser_->setSource(page.startsWith("qrc:") ? QUrl(page) : QUrl::fromLocalFile(page));
        show();
        raise();
        activateWindow();
    }

private:
    QTextBrowser* browser_;
};

HelpViewer* viewer() {
    static HelpViewer* v = nullptr;
    if (!v) v = new HelpViewer();
    return v;
}

}  // namespace

std::string ArquivoAjuda() { return DiretorioSistema() + "Ajuda/Ajuda_ZIM.hlp"; }

std::string PaginaAjuda(const std::string& arquivo, int contexto) {
    QFileInfo help(QString::fromStdString(arquivo));
    QString beside = help.absolutePath() + "/" + QString::number(contexto) + ".html";
    if (QFile::exists(beside)) return beside.toStdString();
    return "qrc:/Ajuda/" + std::to_string(contexto) + ".html";
}

void AbreAjuda(const std::string& arquivo, int contexto) {
    qApp->setProperty("helpFile", QString::fromStdString(arquivo));
    viewer()->showPage(QString::fromStdString(PaginaAjuda(arquivo, contexto)));
}

}  // namespace zim
