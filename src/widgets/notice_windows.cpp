/*
 * Builds the modal notice dialogs: a read-only, fixed-pitch text above a centred OK button that
 * accepts. NoticeWindow lays out the text and the button in a vertical layout, and each subclass
 * only supplies an object name and its lines, which are joined with line breaks. TfrmMensagem1
 * also inserts a check box between the text and OK. Ticking the box stores "N" in the session's
 * ExibeMensagem1 and calls onNaoExibirMais. Its two show methods decide whether the box appears
 * before running the dialog modally.
 */
#include "widgets/notice_windows.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/session.h"
#include "widgets/guard.h"

namespace zim {

namespace {
// Each literal is read as UTF-8 so the accented Portuguese shows correctly; order is kept, one
// entry per displayed line, and an empty literal gives a blank line.
QStringList lines(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l) out << QString::fromUtf8(s);
    return out;
}
}  // namespace

NoticeWindow::NoticeWindow(const QString& objectName, const QStringList& text, QWidget* parent) : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(QString::fromUtf8("Sistema ZIM"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // no border icons
    texto_ = new QPlainTextEdit(this);
    texto_->setObjectName("memTexto");
    texto_->setReadOnly(true);
    texto_->setFrameShape(QFrame::NoFrame);
    // The runs of blanks justify the lines, so a fixed-pitch font keeps them straight.
    texto_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    texto_->setPlainText(text.join('\n'));
    // The height allows 18 pixels per line plus one spare line: TfrmMensagem2's 6 lines give 18 *
    // 7 = 126 pixels, at least 430 wide.
    texto_->setMinimumSize(430, 18 * (int(text.size()) + 1));
    btnOK_ = new QPushButton("OK", this);
    btnOK_->setObjectName("btnOK");
    // As the default button, OK is pressed by Enter even while the read-only text has the focus.
    btnOK_->setDefault(true);
    connectGuarded(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(texto_);
    layout->addWidget(btnOK_, 0, Qt::AlignHCenter);
}

TfrmMensagem1::TfrmMensagem1(AppSession& session, QWidget* parent)
    : NoticeWindow("frmMensagem1",
                   lines({"Atenção:", "", "Os  códigos  de serviço com dispensa de emissão",
                          "de documentos fiscais  (seja por  regime  especial",
                          "abrangendo toda a  atividade  ou  pela  legislação",
                          "municipal)  não  aparecerão  automaticamente  no",
                          "campo    \"Serviços\"    nas   abas   \"Notas  Fiscais",
                          "Emitidas\" ou  \"Bilhetes de Diversão Pública\".", "",
                          "Quando,   embora   dispensados  da  emissão   de",
                          "documentos     fiscais    para    estes   serviços   o",
                          "contribuinte  tenha  optado  por  emiti-lo,  incluir  o",
                          "código   de   serviço  correspondente  através  do",
                          "botão  \"Declarar  outro  serviço\"  e  escriturar o(s)", "documento(s) emitido(s).", "",
                          "IMPORTANTE:  O  recolhimento  do  ISS,   relativo",
                          "aos códigos de serviço com  dispensa  de  emissão",
                          "de documentos fiscais, deve continuar  a  observar",
                          "a base de cálculo determinada pela legislação ou ",
                          "pela Secretaria de Finanças, independentemente ", "dos documentos escriturados."}),
                   parent),
      session_(session) {
    chkMSG_ = new QCheckBox(QString::fromUtf8("Não exibir mais esta mensagem nos Dados Fiscais"), this);
    chkMSG_->setObjectName("chkMSG");
    // layout() is the QVBoxLayout the base constructor set, so the cast holds; index 1 puts the
    // box after the text (0) and before OK.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, chkMSG_);
    connectGuarded(chkMSG_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) return;  // unticking changes nothing
        // session_ is a reference, so the session must outlive this dialog.
        session_.ExibeMensagem1 = "N";
        // The callback may be left empty, hence the check before calling it.
        if (onNaoExibirMais) onNaoExibirMais();
    });
}

void TfrmMensagem1::mostraSemOpcao() {
    // The box stays hidden until mostraComOpcao shows it again; exec blocks until OK closes the
    // dialog.
    chkMSG_->hide();
    exec();
}

void TfrmMensagem1::mostraComOpcao() {
    // Signals are held back while the box is reset, so clearing a box ticked on an earlier showing
    // sends nothing to the toggled handler.
    chkMSG_->blockSignals(true);
    chkMSG_->setChecked(false);
    chkMSG_->blockSignals(false);
    chkMSG_->show();
    exec();
}

TfrmMensagem2::TfrmMensagem2(QWidget* parent)
    : NoticeWindow("frmMensagem2",
                   lines({"Atenção:", "", "O  recolhimento  mensal  do ISS e a ", "escrituração dos documentos fiscais",
                          "emitidos  devem  observar a legislação ", "municipal vigente."}),
                   parent) {}

TfrmMensagem3::TfrmMensagem3(QWidget* parent)
    : NoticeWindow("frmMensagem3",
                   lines({"Atenção:", "  ", "Selecione esta opção somente quando:", "",
                          "- A Legislação exigir a emissão de documentos fiscais", "para este código de serviço; e", "",
                          "- o contribuinte estiver pessoalmente dispensado (pela",
                          "legislação   ou   Regime  Especial)  da  emissão  de ", "documentos fiscais."}),
                   parent) {}

}  // namespace zim
