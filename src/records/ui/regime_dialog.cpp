/*
 * Builds the "Regime Especial" dialog and carries its edits to the regime row. mostra fills the
 * boxes through mostraLinha and then runs the dialog modally. Ticking a regime goes through
 * MarcaRegime, which decides whether its boxes open. Leaving the CCM or exemption box checks it
 * through SaiCcmCentralizador or SaiIsencao. "Confirma" gathers every box into a CaixasRegime, and
 * ConfirmaRegime decides whether the dialog closes or which box takes the focus. Escape, the
 * window's close and "Cancela" all end in fechamento, which calls CancelaRegime.
 */
#include "records/ui/regime_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>

#include "store/dtm.h"
#include "widgets/guard.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {

// Help topic handed to adicionaAjuda for this dialog's help button.
constexpr int kAjudaRegimeEspecial = 1020;

constexpr const char* kAviso =
    "Assinale e identifique abaixo os regimes especiais que o declarante possui junto à Secretaria de Finanças do "
    "Município de Água Roxa. Outros regimes especiais, diferentes dos existentes abaixo, não precisam ser "
    "identificados  para efeito desta declaração";
constexpr const char* kLei =
    "Isenção parcial do ISS concedida ao serviço nos termos do artigo da lei municipal que a institui.";

QGroupBox* grupoAviso(QWidget* parent) {
    auto* g = new QGroupBox(u("Atenção"), parent);
    auto* texto = new QLabel(u(kAviso), g);
    texto->setWordWrap(true);
    (new QVBoxLayout(g))->addWidget(texto);
    return g;
}

}  // namespace

TfrmRegime::TfrmRegime(Tdtm& dtm, QWidget* parent)
    : DialogoDeRegistro(dtm, "frmRegime", "Regime Especial", parent),
      mskCD_CCM_CENTRA(new QLineEdit(this)),
      edtPC_ISEN_ISS(new QLineEdit(this)),
      btnOkRegime(new QPushButton(u("Confirma"), this)),
      btnCancelaRegime(new QPushButton(u("Cancela"), this)) {
    // Column 0 holds the checkboxes and captions and column 1 the boxes; row 0 only captions the
    // boxes' column.
    auto* regimes = new QGroupBox(u("Regime Especial"), this);
    auto* grade = new QGridLayout(regimes);
    grade->addWidget(rotulo("Número(s) do(s) Regime(s) ", regimes), 0, 1);
    int linha = 1;
    // The regime's enum value indexes the four-slot arrays, so each regime listed must have a
    // value below 4.
    for (const DefinicaoRegime& d : RegimesEspeciais()) {
        const size_t i = size_t(d.regime);
        chkRegimes[i] = new QCheckBox(u(d.legenda), regimes);
        // Object names come from the definition so that foca, which finds a box by its control
        // name, can reach the boxes a rule names.
        chkRegimes[i]->setObjectName(d.caixaMarca);
        edtProcessos[i] = new QLineEdit(regimes);
        edtProcessos[i]->setObjectName(d.caixaProcesso);
        edtProcessos[i]->setMaxLength(20);
        edtProcessos[i]->setToolTip(u(DicaProcessos));
        forcaMaiusculas(edtProcessos[i]);
        grade->addWidget(chkRegimes[i], linha, 0);
        grade->addWidget(edtProcessos[i], linha++, 1);
        // The CCM box takes its own row right under the centralising regime, so linha advances a
        // second time.
        if (d.regime == RegimeEspecial::CcmCentralizador) {
            auto* rotuloCcm = rotulo("CCM Centralizador", regimes);
            rotuloCcm->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grade->addWidget(rotuloCcm, linha, 0);
            grade->addWidget(mskCD_CCM_CENTRA, linha++, 1);
        }
        // The conjugated regime gets an extra caption row below its own.
        if (d.regime == RegimeEspecial::Conjugada) grade->addWidget(rotulo("dos modelos 1 e 1A", regimes), linha++, 0);
        // The regime is captured by value so each checkbox's lambda keeps its own regime after the
        // loop moves on.
        connectGuarded(chkRegimes[i], &QCheckBox::clicked, this,
                       [this, r = d.regime](bool marcado) { chkRegimeClick(r, marcado); });
    }
    mskCD_CCM_CENTRA->setObjectName(CaixaCcmCentralizador);
    // The mask shows the dotted form with blanks as spaces; digitosDe strips it wherever the text
    // goes to the row.
    mskCD_CCM_CENTRA->setInputMask("9.999.999.9; ");

    auto* isencao = new QGroupBox(u("Isenção Parcial"), this);
    edtPC_ISEN_ISS->setObjectName(CaixaIsencao);
    edtPC_ISEN_ISS->setMaxLength(6);
    // Only signs, digits, comma and dot can be typed, at most 6 characters; whether the value is
    // acceptable is left to SaiIsencao and ConfirmaRegime.
    edtPC_ISEN_ISS->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+0-9,.]*"), edtPC_ISEN_ISS));
    auto* lei = new QLabel(u(kLei), isencao);
    lei->setWordWrap(true);
    auto* li = new QGridLayout(isencao);
    li->addWidget(rotulo("Percentual de Redução                 % ", isencao), 0, 0);
    li->addWidget(edtPC_ISEN_ISS, 0, 1);
    li->addWidget(lei, 1, 0, 1, 2);

    btnOkRegime->setObjectName("btnOkRegime");
    btnOkRegime->setDefault(true);
    btnCancelaRegime->setObjectName("btnCancelaRegime");
    // Without auto-default, Cancela never becomes the default button when it is focused.
    btnCancelaRegime->setAutoDefault(false);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOkRegime);
    botoes->addWidget(btnCancelaRegime);
    // The help button goes into the status bar before the bar is placed at the bottom of the
    // layout.
    adicionaAjuda("btnAjudaRegimeEspecial", kAjudaRegimeEspecial);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grupoAviso(this));
    layout->addWidget(regimes);
    layout->addWidget(isencao);
    layout->addLayout(botoes);
    layout->addWidget(barra());
    // Called after every control exists so each one's tool tip is reached.
    mostraDicas();
    // Tab goes down the dialog: each regime, its number (and the CCM), the exemption, the buttons.
    std::vector<QWidget*> ordem;
    for (const DefinicaoRegime& d : RegimesEspeciais()) {
        ordem.push_back(chkRegimes[size_t(d.regime)]);
        ordem.push_back(edtProcessos[size_t(d.regime)]);
        if (d.regime == RegimeEspecial::CcmCentralizador) ordem.push_back(mskCD_CCM_CENTRA);
    }
    ordem.insert(ordem.end(), {edtPC_ISEN_ISS, btnOkRegime, btnCancelaRegime});
    // Each control is chained to the one after it, giving a single tab path from the first regime
    // to Cancela.
    for (size_t i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1], ordem[i]);

    // The box and CD_CCM_CENTRA mirror each other.
    connectGuarded(mskCD_CCM_CENTRA, &QLineEdit::textEdited, this,
                   [this] { CcmCentralizadorDigitado(dtm_, digitosDe(mskCD_CCM_CENTRA->text())); });
    // "Confirma" checks both boxes itself; "Cancela" drops what they hold.
    new SaidaDaCaixa(mskCD_CCM_CENTRA, [this] { edtCD_CCM_REGExit(); }, {btnOkRegime, btnCancelaRegime});
    // Leaving for Confirma or Cancela is not treated as an exit.
    new SaidaDaCaixa(edtPC_ISEN_ISS, [this] { edtPC_ISEN_ISSExit(); }, {btnOkRegime, btnCancelaRegime});
    connectGuarded(btnOkRegime, &QPushButton::clicked, this, &TfrmRegime::btnOkRegimeClick);
    // Cancela goes through reject, the same path as Escape, so fechamento runs for it too.
    connectGuarded(btnCancelaRegime, &QPushButton::clicked, this, &TfrmRegime::reject);
}

bool TfrmRegime::mostra(const AberturaRegime& abertura) {
    // The boxes are filled before exec, because exec blocks until the dialog closes.
    mostraLinha(abertura);
    return exec() == QDialog::Accepted;
}

// The checkboxes come from the row's "S" flags, the box texts from CaixasDoRegime, and whether
// each box opens from the preparation.
void TfrmRegime::mostraLinha(const AberturaRegime& abertura) {
    Cursor& r = dtm_.tblDado_Fiscal_Regime;
    const CaixasRegime caixas = CaixasDoRegime(dtm_);
    for (const DefinicaoRegime& d : RegimesEspeciais()) {
        const size_t i = size_t(d.regime);
        chkRegimes[i]->setChecked(r.asString(d.flag) == "S");
        edtProcessos[i]->setText(qs(caixas.processos[i]));
        edtProcessos[i]->setEnabled(abertura.processoHabilitado[i]);
    }
    mskCD_CCM_CENTRA->setText(qs(caixas.ccm));
    // The CCM box follows the centralising regime's process box.
    mskCD_CCM_CENTRA->setEnabled(abertura.processoHabilitado[size_t(RegimeEspecial::CcmCentralizador)]);
    edtPC_ISEN_ISS->setText(qs(caixas.isencao));
    edtPC_ISEN_ISS->setEnabled(abertura.isencaoHabilitada);
    barra()->clearMessage();
    // The focus starts on the first slot's regime, with any old message cleared first.
    chkRegimes[0]->setFocus();
}

void TfrmRegime::chkRegimeClick(RegimeEspecial regime, bool marcado) {
    const MarcacaoRegime m = MarcaRegime(dtm_, regime, marcado);
    // When MarcaRegime does not act, the boxes are left as they were.
    if (!m.agiu) return;
    QLineEdit* processo = edtProcessos[size_t(regime)];
    std::vector<QLineEdit*> caixas = {processo};
    if (regime == RegimeEspecial::CcmCentralizador) caixas.push_back(mskCD_CCM_CENTRA);
    // Unticking empties and disables the regime's boxes (for the centralising regime, the CCM box
    // too); ticking enables them and moves the focus where the rule says.
    for (QLineEdit* c : caixas) {
        if (!marcado) c->clear();
        c->setEnabled(marcado);
    }
    if (marcado) foca(m.foco);
}

void TfrmRegime::edtCD_CCM_REGExit() {
    const bool aceito = SaiCcmCentralizador(dtm_, prompter(), digitosDe(mskCD_CCM_CENTRA->text()));
    // The box is reloaded from CD_CCM_CENTRA, so it shows what the row kept whether or not the
    // value was accepted.
    mskCD_CCM_CENTRA->setText(qs(dtm_.tblDado_Fiscal_Regime.asString("CD_CCM_CENTRA")));
    if (!aceito) mskCD_CCM_CENTRA->setFocus();
}

void TfrmRegime::edtPC_ISEN_ISSExit() {
    // guarded reports false when SaiIsencao raised, and the focus then returns to the box.
    if (!guarded(prompter(), [this] { SaiIsencao(dtm_, ss(edtPC_ISEN_ISS->text())); })) edtPC_ISEN_ISS->setFocus();
}

void TfrmRegime::btnOkRegimeClick() {
    CaixasRegime caixas;
    // Every box is gathered, enabled or not, and the CCM is reduced to its digits.
    for (size_t i = 0; i < edtProcessos.size(); ++i) caixas.processos[i] = ss(edtProcessos[i]->text());
    caixas.ccm = digitosDe(mskCD_CCM_CENTRA->text());
    caixas.isencao = ss(edtPC_ISEN_ISS->text());
    DesfechoDialogo d;
    // The exemption's refusal is an error box, after which its box takes the focus.
    if (!guarded(prompter(), [&] { d = ConfirmaRegime(dtm_, prompter(), caixas); })) {
        edtPC_ISEN_ISS->setFocus();
        return;
    }
    // When the rule keeps the dialog open, the CCM box is refreshed from the row and the box it
    // names takes the focus.
    if (!d.fecha) {
        mskCD_CCM_CENTRA->setText(qs(dtm_.tblDado_Fiscal_Regime.asString("CD_CCM_CENTRA")));
        foca(d.foco);
        return;
    }
    accept();
}

// CancelaRegime runs first, then the dialog is always allowed to close.
bool TfrmRegime::fechamento() {
    CancelaRegime(dtm_);
    return true;
}

// Runs for both accept and reject, so no status message outlives the dialog.
void TfrmRegime::done(int r) {
    barra()->clearMessage();
    DialogoDeRegistro::done(r);
}

}  // namespace zim
