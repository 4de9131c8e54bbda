/*
 * Builds the Qt dialogs for invoice complements. The "Cupom Fiscal" and "Complemento" range
 * dialogs share DialogoDeFaixa, alongside the lost-invoice and exemption dialogs. Each lays out
 * its boxes with monta and fills them on show from CaixasDoComplemento and tblNF_Complemento. On
 * OK it hands the box texts to a rule function whose DesfechoDialogo either closes the dialog or
 * names the box to focus. Errors while filling are shown through the prompter by guarded.
 * MostraDialogoDeRegistro picks a dialog by name and runs it modally.
 */
#include "records/ui/complement_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "records/complements.h"
#include "store/dtm.h"
#include "widgets/guard.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {

// The help context number passed to adicionaAjuda for the exemption dialog.
constexpr int kAjudaIsencoes = 1009;

// Read-only boxes also get NoFocus, so tabbing skips them.
QLineEdit* caixaNumero(const char* nome, QWidget* parent, bool somenteLeitura) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    // Accepts up to eight digits. The validator is parented to the box, so Qt deletes it along
    // with the box.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,8}"), e));
    e->setReadOnly(somenteLeitura);
    if (somenteLeitura) e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QPushButton* botaoOk(const char* nome, QWidget* parent) {
    auto* b = new QPushButton(u("OK"), parent);
    b->setObjectName(nome);
    // As the default button, it is pressed by Enter anywhere in the dialog.
    b->setDefault(true);
    return b;
}

// The group of boxes with their labels, the OK button under it and the
// status bar at the foot.
void monta(DialogoDeRegistro* d, const char* titulo, const std::vector<std::pair<const char*, QWidget*>>& linhas,
           QPushButton* ok) {
    auto* grupo = new QGroupBox(u(titulo), d);
    auto* form = new QFormLayout(grupo);
    // Rows are added in the given order, each caption beside its box.
    for (const auto& [rotulo, caixa] : linhas) form->addRow(u(rotulo), caixa);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addStretch();
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(grupo);
    layout->addLayout(botoes);
    // The status bar comes last, under the group and the buttons.
    layout->addWidget(d->barra());
}

std::string texto(const QLineEdit* e) { return ss(e->text()); }

// The initial number is read from the complement row's NR_NF, not from any box.
std::string numeroInicial(Tdtm& dtm) { return dtm.tblNF_Complemento.asString("NR_NF"); }

}  // namespace

// --- the ranges -----------------------------------------------------------------------------------

DialogoDeFaixa::DialogoDeFaixa(Tdtm& dtm, const Textos& t, Ok ok, QWidget* parent)
    : DialogoDeRegistro(dtm, t.nome, t.titulo, parent),
      edtNR_NF(caixaNumero("edtNR_NF", this, true)),
      edtNR_NF_FINAL(caixaNumero(CaixaNrNfFinal, this, false)),
      btnOk(botaoOk(t.nomeOk, this)) {
    // Only the final number is editable; the initial number box is read-only.
    monta(this, t.grupo, {{t.rotuloInicial, edtNR_NF}, {"Nº Final", edtNR_NF_FINAL}}, btnOk);
    // ok is the rule function given by the subclass. fecha accepts the dialog; otherwise the box
    // named by foco takes the focus.
    connectGuarded(btnOk, &QPushButton::clicked, this, [this, ok] {
        const DesfechoDialogo d = ok(dtm_, prompter(), texto(edtNR_NF_FINAL));
        if (d.fecha) accept();
        else foca(d.foco);
    });
}

void DialogoDeFaixa::showEvent(QShowEvent* e) {
    // An error while filling is reported through the prompter, and the focus and base showEvent
    // still run.
    guarded(prompter(), [this] {
        edtNR_NF->setText(qs(numeroInicial(dtm_)));
        edtNR_NF_FINAL->setText(qs(CaixasDoComplemento(dtm_).nrNfFinal));
    });
    edtNR_NF_FINAL->setFocus();
    DialogoDeRegistro::showEvent(e);
}

TfrmCupomFiscal::TfrmCupomFiscal(Tdtm& dtm, QWidget* parent)
    : DialogoDeFaixa(dtm,
                     {"frmCupomFiscal", "Cupom Fiscal", "Informações sobre Cupom Fiscal", "Nº Inicial ou Nº do Mapa",
                      "btnOkCupomFiscal"},
                     OkCupomFiscal, parent) {}

// Returns whether the dialog may close, judged by FechaCupomFiscal on the final number. When
// closing is refused, the named box takes the focus.
bool TfrmCupomFiscal::fechamento() {
    const DesfechoDialogo d = FechaCupomFiscal(dtm_, prompter(), texto(edtNR_NF_FINAL));
    if (!d.fecha) foca(d.foco);
    return d.fecha;
}

TfrmNF_Complemento::TfrmNF_Complemento(Tdtm& dtm, QWidget* parent)
    : DialogoDeFaixa(dtm,
                     {"frmNF_Complemento", "Complemento da Nota Fiscal", "Informações complementares", "Nº Inicial",
                      "btnOkNF_Complemento"},
                     OkNF_Complemento, parent) {}

// --- Nota Fiscal Extraviada ---------------------------------------------------------------------

TfrmNFExtraviada::TfrmNFExtraviada(Tdtm& dtm, QWidget* parent)
    : DialogoDeRegistro(dtm, "frmNFExtraviada", "Nota Fiscal Extraviada", parent),
      edtNR_NF(caixaNumero("edtNR_NF", this, true)),
      edtNR_NF_FINAL(caixaNumero(CaixaNrNfFinal, this, false)),
      edtDC_COMPL_NF(new QLineEdit(this)),
      btnOkNFExtraviada(botaoOk("btnOkNFExtraviada", this)) {
    // The object name is what foca looks up when a rule names this box.
    edtDC_COMPL_NF->setObjectName(CaixaLivroNFExtraviada);
    edtDC_COMPL_NF->setMaxLength(100);
    edtDC_COMPL_NF->setToolTip(u("Número do livro e da(s) página(s) separados por vírgula"));
    forcaMaiusculas(edtDC_COMPL_NF);
    monta(this, "Informações sobre Nota Fiscal Extraviada",
          {{"Número Inicial", edtNR_NF}, {RotuloNumeroFinal, edtNR_NF_FINAL}, {RotuloLivro57, edtDC_COMPL_NF}},
          btnOkNFExtraviada);
    mostraDicas();
    connectGuarded(btnOkNFExtraviada, &QPushButton::clicked, this, [this] {
        const DesfechoDialogo d = OkNFExtraviada(dtm_, prompter(), texto(edtNR_NF_FINAL), texto(edtDC_COMPL_NF));
        if (d.fecha) accept();
        else foca(d.foco);
    });
}

void TfrmNFExtraviada::showEvent(QShowEvent* e) {
    guarded(prompter(), [this] {
        const CaixasComplemento c = CaixasDoComplemento(dtm_);
        edtNR_NF->setText(qs(numeroInicial(dtm_)));
        edtNR_NF_FINAL->setText(qs(c.nrNfFinal));
        edtDC_COMPL_NF->setText(qs(c.dcComplNf));
    });
    edtNR_NF_FINAL->setFocus();
    DialogoDeRegistro::showEvent(e);
}

bool TfrmNFExtraviada::fechamento() {
    // Clears any status-bar text before the close check runs.
    barra()->clearMessage();
    const DesfechoDialogo d = FechaNFExtraviada(dtm_, prompter(), texto(edtNR_NF_FINAL), texto(edtDC_COMPL_NF));
    if (!d.fecha) foca(d.foco);
    return d.fecha;
}

// --- Isenções --------------------------------------------------------------------------------------

TfrmAlvara::TfrmAlvara(Tdtm& dtm, QWidget* parent)
    : DialogoDeRegistro(dtm, "frmAlvara", "Isenções", parent),
      dbcTP_ISEN_NF(new QComboBox(this)),
      mskDC_COMPL_NF(new QLineEdit(this)),
      btnOkRegime(botaoOk("btnOkRegime", this)) {
    dbcTP_ISEN_NF->setObjectName(CaixaObjetoIsencao);
    // The combo is editable with NoInsert, so a typed object that is not listed stays as text
    // without being added as an item.
    dbcTP_ISEN_NF->setEditable(true);
    dbcTP_ISEN_NF->setInsertPolicy(QComboBox::NoInsert);
    dbcTP_ISEN_NF->addItems({u(ObjetoHIS), u(ObjetoOUTRO)});
    dbcTP_ISEN_NF->setMinimumContentsLength(40);
    mskDC_COMPL_NF->setObjectName(CaixaNumeroAlvara);
    // "9" marks optional digits, and the blank shows as a space. On OK only the digits are passed
    // on, via digitosDe.
    mskDC_COMPL_NF->setInputMask("9999/99999-99; ");
    monta(this, "Informações sobre Nota Fiscal Isenta",
          {{"Objeto da Isenção", dbcTP_ISEN_NF}, {"Número do Alvará", mskDC_COMPL_NF}}, btnOkRegime);
    adicionaAjuda("btnAjudaCupomFiscal", kAjudaIsencoes);
    // "OK" checks the object itself.
    new SaidaDaCaixa(dbcTP_ISEN_NF, [this] { dbcTP_ISEN_NFExit(); }, {btnOkRegime});
    connectGuarded(btnOkRegime, &QPushButton::clicked, this, [this] {
        const DesfechoDialogo d =
            OkAlvara(dtm_, prompter(), ss(dbcTP_ISEN_NF->currentText()), digitosDe(mskDC_COMPL_NF->text()));
        if (d.fecha) accept();
        else foca(d.foco);
    });
}

void TfrmAlvara::dbcTP_ISEN_NFExit() {
    const std::string objeto = ss(dbcTP_ISEN_NF->currentText());
    // A refused object keeps the focus on the combo. An accepted one for which ObjetoDaIsencao
    // gives an empty string clears the licence number.
    if (!SaiObjetoIsencao(prompter(), objeto)) {
        dbcTP_ISEN_NF->setFocus();
        return;
    }
    if (ObjetoDaIsencao(objeto).empty()) mskDC_COMPL_NF->clear();
}

void TfrmAlvara::showEvent(QShowEvent* e) {
    guarded(prompter(), [this] {
        const CaixasComplemento c = CaixasDoComplemento(dtm_);
        // A stored "HIS" selects item 0 and "OUTRO" item 1. Any other text, a blank one included,
        // leaves no item selected and is shown as edit text.
        const int item = c.tpIsenNf == "HIS" ? 0 : c.tpIsenNf == "OUTRO" ? 1 : -1;
        dbcTP_ISEN_NF->setCurrentIndex(item);
        if (item < 0) dbcTP_ISEN_NF->setEditText(qs(c.tpIsenNf));
        mskDC_COMPL_NF->setText(qs(c.dcComplNf));
    });
    dbcTP_ISEN_NF->setFocus();
    DialogoDeRegistro::showEvent(e);
}

// --- shown by the rules ------------------------------------------------------------------------------

void MostraDialogoDeRegistro(const DialogosDeRegistro& j, const std::string& nome) {
    QDialog* d = nullptr;
    // An unknown name leaves d null and shows nothing; exec blocks until the dialog closes.
    if (nome == dialogo::CupomFiscal) d = j.frmCupomFiscal;
    else if (nome == dialogo::NFExtraviada) d = j.frmNFExtraviada;
    else if (nome == dialogo::Alvara) d = j.frmAlvara;
    else if (nome == dialogo::NF_Complemento) d = j.frmNF_Complemento;
    if (d) d->exec();
}

}  // namespace zim
