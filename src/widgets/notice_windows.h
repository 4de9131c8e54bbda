#pragma once
// The three notice windows captioned "Sistema ZIM": a read-only text and OK.
#include <QDialog>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace zim {

class AppSession;

class NoticeWindow : public QDialog {
    Q_OBJECT
public:
    NoticeWindow(const QString& objectName, const QStringList& lines, QWidget* parent);
    QPlainTextEdit* texto() const { return texto_; }
    QPushButton* btnOK() const { return btnOK_; }

protected:
    QPlainTextEdit* texto_;
    QPushButton* btnOK_;
};

// The notice about services exempt from issuing documents, with the box that
// turns it off for the fiscal-data tab.
class TfrmMensagem1 : public NoticeWindow {
    Q_OBJECT
public:
    TfrmMensagem1(AppSession& session, QWidget* parent);
    // From the service-code dialog: without the box.
    void mostraSemOpcao();
    // From the fiscal-data tab: the box visible and unticked.
    void mostraComOpcao();
    QCheckBox* chkMSG() const { return chkMSG_; }
    // Called when the box turns the notice off (the main window enables
    // "&Reexibir mensagens de aviso").
    std::function<void()> onNaoExibirMais;

private:
    AppSession& session_;
    QCheckBox* chkMSG_;
};

class TfrmMensagem2 : public NoticeWindow {
    Q_OBJECT
public:
    explicit TfrmMensagem2(QWidget* parent);
};

class TfrmMensagem3 : public NoticeWindow {
    Q_OBJECT
public:
    explicit TfrmMensagem3(QWidget* parent);
};

}  // namespace zim
