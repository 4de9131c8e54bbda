#include "ui/help.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/globals.h"
#include "ui/guard.h"
#include "ui/ui_helpers.h"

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
        close->setObjectName("btnFecharAjuda");
        connectGuarded(close, &QPushButton::clicked, this, &QDialog::close);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(browser_);
        layout->addWidget(close, 0, Qt::AlignRight);
    }
    void showPage(const QString& page) {
        pertenceA(QApplication::activeModalWidget());
        browser_->setSource(page.startsWith("qrc:") ? QUrl(page) : QUrl::fromLocalFile(page));
        show();
        raise();
        activateWindow();
    }

private:
    // A modal dialog blocks every window but its own children, so the help
    // asked for from one becomes its child (and closes with it); otherwise it
    // stands alone. Beside its owner when the screen has room, so the
    // dialog's buttons stay in sight.
    void pertenceA(QWidget* dono) {
        if (dono == this) return;
        if (parentWidget() != dono) setParent(dono, Qt::Dialog);
        if (!dono) return;
        const QRect tela = dono->screen()->availableGeometry();
        const QRect janela = dono->frameGeometry();
        QRect ajuda(QPoint(janela.right() + 8, janela.top()), frameGeometry().size());
        if (!tela.contains(ajuda)) ajuda.moveTopLeft(QPoint(janela.left() - 8 - ajuda.width(), janela.top()));
        if (tela.contains(ajuda)) move(ajuda.topLeft());
        else centraSobre(this, dono);
    }

    QTextBrowser* browser_;
};

// The viewer goes with a dialog that owned it when that dialog is deleted.
HelpViewer* viewer() {
    static QPointer<HelpViewer> v;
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
