#include "widgets/help.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/globals.h"
#include "widgets/guard.h"
#include "widgets/ui_helpers.h"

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

constexpr const char* kTopicoAjuda = "zimTopicoAjuda";

// The topic of the innermost area around `w` within its window, or 0.
int topicoEmVolta(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (const QVariant t = w->property(kTopicoAjuda); t.isValid()) return t.toInt();
        if (w->isWindow()) break;
    }
    return 0;
}

// A window that was given no topic may still have its help button.
QAbstractButton* botaoDeAjuda(QWidget* janela) {
    for (QPushButton* b : janela->findChildren<QPushButton*>())
        if (b->objectName().startsWith("btnAjuda") && b->isVisible() && b->isEnabled()) return b;
    return nullptr;
}

class TeclaDeAjuda : public QObject {
public:
    using QObject::QObject;

protected:
    // The key reaches the focused control (after its window, which is no
    // widget and is let by).
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* tecla = static_cast<QKeyEvent*>(e);
        auto* foco = qobject_cast<QWidget*>(o);
        if (!foco || tecla->key() != Qt::Key_F1 || tecla->modifiers() != Qt::NoModifier) return false;
        guarded([foco] {
            if (const int topico = topicoEmVolta(foco)) AbreAjuda(ArquivoAjuda(), topico);
            else if (QAbstractButton* b = botaoDeAjuda(foco->window())) b->click();
        });
        return true;
    }
};

}  // namespace

void DefineTopicoAjuda(QWidget* area, int topico) { area->setProperty(kTopicoAjuda, topico); }

void LigaAjuda(QAbstractButton* botao, QWidget* area, int topico) {
    DefineTopicoAjuda(area, topico);
    connectGuarded(botao, &QAbstractButton::clicked, botao, [topico] { AbreAjuda(ArquivoAjuda(), topico); });
}

void InstalaTeclaDeAjuda() {
    static TeclaDeAjuda* tecla = nullptr;
    if (tecla) return;
    tecla = new TeclaDeAjuda(qApp);
    qApp->installEventFilter(tecla);
}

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
