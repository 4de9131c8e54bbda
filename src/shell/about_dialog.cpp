/*
 * Builds the about box: a drawn emblem, a bold title and text lines in a column, and a label on
 * the right that plays logo.gif from the system folder when that file exists and Qt can read it.
 * The same dialog is also the start-up splash: mostraComoAbertura makes it borderless, swaps the
 * OK button for the loading line and paints it at once.
 */
#include "shell/about_dialog.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/globals.h"
#include "widgets/guard.h"

namespace zim {

namespace {

// The municipality's emblem, drawn rather than shipped as a file.
QPixmap emblem() {
    // A 96 x 96 transparent square with a circle inset 4 pixels on each side (4 + 88 + 4 = 96),
    // and the text centred over the whole square.
    QPixmap pix(96, 96);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x5b, 0x2a, 0x86));
    p.setPen(Qt::NoPen);
    p.drawEllipse(4, 4, 88, 88);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(20);
    p.setFont(f);
    p.drawText(pix.rect(), Qt::AlignCenter, "ZIM");
    return pix;
}

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

TfrmSobre::TfrmSobre(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSobre");
    setWindowTitle(QString::fromUtf8("Sobre o ZIM"));
    auto* picture = new QLabel(this);
    picture->setObjectName("imgLogo");
    picture->setPixmap(emblem());
    // Stays empty when there is no playable animation.
    animacao_ = new QLabel(this);
    animacao_->setObjectName("aniLogo");

    auto* title = boldLabel(QString::fromUtf8(TituloPrincipal), this);
    title->setObjectName("lblTitulo");
    auto* version = new QLabel(QString::fromUtf8("Versão 1.6.0"), this);
    version->setObjectName("lblVersao");
    auto* city = new QLabel(QString::fromUtf8("Prefeitura do Município de Água Roxa\nSecretaria Municipal de Finanças"), this);
    auto* maker = new QLabel(QString::fromUtf8("Desenvolvido pela equipe do Sistema ZIM"), this);
    lblCarregando_ = boldLabel(QString::fromUtf8("Carregando o sistema ..."), this);
    lblCarregando_->setObjectName("lblCarregando");
    // Hidden in the about box; only the splash shows it.
    lblCarregando_->hide();
    btnOK_ = new QPushButton("OK", this);
    btnOK_->setObjectName("btnOK");
    btnOK_->setDefault(true);
    connectGuarded(btnOK_, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(version), static_cast<QWidget*>(city),
                       static_cast<QWidget*>(maker), static_cast<QWidget*>(lblCarregando_)})
        texts->addWidget(w);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(texts);
    top->addWidget(animacao_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(btnOK_, 0, Qt::AlignHCenter);

    // The logo animation plays when the installation ships one beside the
    // program; Qt plays animated GIF, so that is the form it takes here.
    QString logo = QString::fromStdString(DiretorioSistema()) + "logo.gif";
    if (QFile::exists(logo)) {
        // The dialog is the movie's parent, so the movie is deleted with the dialog.
        movie_ = new QMovie(logo, QByteArray(), this);
        if (movie_->isValid()) {
            animacao_->setMovie(movie_);
            movie_->start();  // QMovie loops as the file says; a GIF normally loops
        }
    }
}

void TfrmSobre::mostraComoAbertura() {
    // In Qt, changing the flags of a window that already exists hides it, which is why show
    // follows.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    btnOK_->hide();
    lblCarregando_->show();
    show();
    // The caller goes on building windows before the event loop runs, so the paint and the pending
    // events are handled here to make the splash appear at once.
    repaint();
    QApplication::processEvents();
}

}  // namespace zim
