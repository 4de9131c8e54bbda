/*
 * Builds and runs the declaration generation window. A declarant picked through the list dialog
 * fills the read-only identifiers and the month combo. Choosing a declared month positions the
 * clone data module's service-declaration row and enables the responsible-person boxes. "Gerar
 * Arquivo" hands GeraDeclaracao callbacks for progress, the analysis window, the folder dialog and
 * field focus. The kCaixas table drives the responsible boxes: ligaCaixas writes each user edit
 * into that row, and mostraDoMes copies the row back with preenchendo_ set. The expected order is
 * mostra, then a declarant, then a month; done cancels any pending row edit and clears the
 * session's call context.
 */
#include "declaration/ui/generation_dialog.h"

#include "declaration/ui/analysis_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/regional.h"
#include "app/startup.h"
#include "base/progress.h"
#include "base/prompter.h"
#include "declarants/declarant_list.h"
#include "declarants/registration.h"
#include "declarants/ui/declarant_list_dialog.h"
#include "declaration/generation.h"
#include "declaration/ui/folder_dialog.h"
#include "store/dtm.h"
#include "widgets/entry_combo.h"
#include "widgets/guard.h"
#include "widgets/help.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {

// Passed through mascaraQt before use, like the other masks of this window, and applied to both
// responsible CPF boxes.
constexpr const char* kMascaraCpf = "999.999.999-99;0;";

// Adapts the core's Progress interface to the window's bar. GeraDeclaracao runs inside the click
// handler, so no event loop turn happens between steps.
class ProgressoNaBarra : public Progress {
public:
    explicit ProgressoNaBarra(QProgressBar* barra) : barra_(barra) {}
    void setPosition(int posicao) override {
        barra_->setValue(posicao);
        // repaint paints at once rather than queueing an update, so the bar moves while the
        // generation still holds the GUI thread.
        barra_->repaint();
    }

private:
    QProgressBar* barra_;
};

// The boxes bound to the month's row, with the field each writes.
struct Caixa {
    // A pointer to member, so one static table can reach the boxes of whichever window instance
    // uses it. The table drives length limits, upper-casing, write-back, filling, enabling and
    // focus lookup alike.
    QLineEdit* TfrmGeracaoDeclaracao::*caixa;
    const char* campo;
    // The box's maximum length; ligaCaixas applies it only to the non-CPF boxes, which the CPF
    // mask bounds instead.
    int largura;
    // When set, the box carries the CPF mask and its text is stored as digits only, without
    // upper-casing.
    bool cpf;
};

// Eight boxes; caixaDoCampo searches them linearly, so their order does not matter, but each field
// name must appear once.
const Caixa kCaixas[] = {
    {&TfrmGeracaoDeclaracao::edtNM_RESP, "NM_RESP", 100, false},
    {&TfrmGeracaoDeclaracao::edtCD_RG_RESP, "CD_RG_RESP", 14, false},
    {&TfrmGeracaoDeclaracao::edtDC_RESP, "DC_RESP", 20, false},
    {&TfrmGeracaoDeclaracao::mskCD_CPF_RESP, "CD_CPF_RESP", 11, true},
    {&TfrmGeracaoDeclaracao::edtCD_TEL_RESP, "CD_TEL_RESP", 20, false},
    {&TfrmGeracaoDeclaracao::edtDC_EMAIL_RESP, "DC_EMAIL_RESP", 100, false},
    {&TfrmGeracaoDeclaracao::edtCD_RG_RESP_ANT, "CD_RG_RESP_ANT", 14, false},
    {&TfrmGeracaoDeclaracao::mskCD_CPF_RESP_ANT, "CD_CPF_RESP_ANT", 11, true},
};

}  // namespace

TfrmGeracaoDeclaracao::TfrmGeracaoDeclaracao(Sistema& sistema, TfrmListaDeclarante& lista, TfrmSelecionaDir& pastas,
                                             TfrmAnaliseDeclaracao& analise, QWidget* parent)
    : QDialog(parent), s_(sistema), lista_(lista), pastas_(pastas), analise_(analise) {
    setObjectName("frmGeracaoDeclaracao");
    setWindowTitle(u("Geração da Declaração"));
    // montaTela must run first: ligaCaixas dereferences the box members that montaTela creates.
    montaTela();
    ligaCaixas();
}

void TfrmGeracaoDeclaracao::montaTela() {
    auto linha = [this](const char* nome) {
        // Parented to the dialog, so Qt deletes the box with the window.
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        return e;
    };
    mskCPF_CNPJGeracao = linha("mskCPF_CNPJGeracao");
    mskCCMGeracao = linha("mskCCMGeracao");
    edtCD_CCM_DEC = linha("edtCD_CCM_DEC");
    // Both identifiers are filled only by the declarant chooser, never typed.
    for (QLineEdit* e : {mskCPF_CNPJGeracao, mskCCMGeracao}) e->setReadOnly(true);
    mskCCMGeracao->setInputMask(mascaraQt("9.999.999-9;0; "));
    // The identifiers are shown whole, the CNPJ being the widest of them.
    MinimoDoTexto(mskCPF_CNPJGeracao, textoMaisLargoDaMascara(MascaraCNPJ));
    MinimoDoTexto(mskCCMGeracao, textoMaisLargoDaMascara(MascaraCCMCadastro));
    // Kept hidden: it holds the stored CCM that the month queries and the positioning use, while
    // mskCCMGeracao shows the display form.
    edtCD_CCM_DEC->hide();
    lblNomeRazaoSocial = new QLabel(this);
    btnLocalizaDeclarante = new QPushButton(u("Localizar Declarante"), this);
    cboMesgeracao = new ListaComEntrada(this);
    chkIN_RET_DS = new QCheckBox(u("Retificação ?"), this);
    edtNM_RESP = linha("edtNM_RESP");
    edtCD_RG_RESP = linha("edtCD_RG_RESP");
    edtDC_RESP = linha("edtDC_RESP");
    mskCD_CPF_RESP = linha("mskCD_CPF_RESP");
    edtCD_TEL_RESP = linha("edtCD_TEL_RESP");
    edtDC_EMAIL_RESP = linha("edtDC_EMAIL_RESP");
    edtCD_RG_RESP_ANT = linha("edtCD_RG_RESP_ANT");
    mskCD_CPF_RESP_ANT = linha("mskCD_CPF_RESP_ANT");
    for (QLineEdit* e : {mskCD_CPF_RESP, mskCD_CPF_RESP_ANT}) e->setInputMask(mascaraQt(kMascaraCpf));
    prgGeracao = new QProgressBar(this);
    // The bar's maximum is fixed here; ProgressoNaBarra passes positions through unchanged.
    prgGeracao->setRange(0, 12);
    staGeracao = new QLabel(this);
    btnGeraArquivo = new QPushButton(u("Gerar Arquivo"), this);
    btnFechar = new QPushButton(u("Fechar"), this);
    btnAjuda = new QPushButton(u("Ajuda"), this);

    auto* grade = new QGridLayout;
    int r = 0;
    grade->addWidget(rotulo("CPF/CNPJ", this), r, 0);
    grade->addWidget(mskCPF_CNPJGeracao, r, 1);
    grade->addWidget(rotulo("CCM", this), r, 2);
    grade->addWidget(mskCCMGeracao, r, 3);
    // The post-increment on the last widget of a row moves r to the next grid row; the same idiom
    // ends every row below.
    grade->addWidget(btnLocalizaDeclarante, r++, 4);
    grade->addWidget(lblNomeRazaoSocial, r++, 0, 1, 5);
    grade->addWidget(rotulo("Mês de incidência", this), r, 0);
    grade->addWidget(cboMesgeracao, r, 1);
    grade->addWidget(chkIN_RET_DS, r++, 2, 1, 2);
    grade->addWidget(rotulo("Responsável", this, true), r++, 0, 1, 5);
    const std::pair<const char*, QLineEdit*> caixas[] = {
        {"Nome", edtNM_RESP},        {"RG", edtCD_RG_RESP},    {"Qualificação", edtDC_RESP},
        {"CPF", mskCD_CPF_RESP},     {"Telefone", edtCD_TEL_RESP}, {"E-mail", edtDC_EMAIL_RESP},
    };
    for (const auto& [texto, caixa] : caixas) {
        grade->addWidget(rotulo(texto, this), r, 0);
        grade->addWidget(caixa, r++, 1, 1, 4);
    }
    grade->addWidget(rotulo("Responsável anterior, caso seja diferente do atual", this, true), r++, 0, 1, 5);
    grade->addWidget(rotulo("RG", this), r, 0);
    grade->addWidget(edtCD_RG_RESP_ANT, r++, 1, 1, 4);
    grade->addWidget(rotulo("CPF", this), r, 0);
    grade->addWidget(mskCD_CPF_RESP_ANT, r++, 1, 1, 4);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnGeraArquivo);
    botoes->addWidget(btnFechar);
    auto* status = new QHBoxLayout;
    status->addWidget(staGeracao, 1);
    status->addWidget(btnAjuda);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addWidget(prgGeracao);
    layout->addLayout(botoes);
    layout->addLayout(status);

    connectGuarded(btnLocalizaDeclarante, &QPushButton::clicked, this,
                   &TfrmGeracaoDeclaracao::btnLocalizaDeclaranteClick);
    // Entering the combo refreshes its month list before the user picks.
    cboMesgeracao->aoEntrar = [this] { cboMesgeracaoEnter(); };
    // activated is emitted only on a user choice, so the programmatic setCurrentIndex calls
    // elsewhere never run cboMesgeracaoChange.
    connectGuarded(cboMesgeracao, &QComboBox::activated, this, [this] { cboMesgeracaoChange(); });
    connectGuarded(btnGeraArquivo, &QPushButton::clicked, this, &TfrmGeracaoDeclaracao::btnGeraArquivoClick);
    connectGuarded(btnFechar, &QPushButton::clicked, this, &TfrmGeracaoDeclaracao::btnFecharClick);
    LigaAjuda(btnAjuda, this, 1011);
}

// Every change of a box goes into the row at once, as a bound edit does:
// text upper-cased, a CPF as its digits.
void TfrmGeracaoDeclaracao::ligaCaixas() {
    // Boxes without the CPF flag get the table's width and forced upper case; the two CPF boxes
    // rely on their input mask.
    for (const Caixa& c : kCaixas) {
        QLineEdit* e = this->*(c.caixa);
        if (!c.cpf) {
            e->setMaxLength(c.largura);
            forcaMaiusculas(e);
        }
        // textEdited fires only on user typing, not on setText, so mostraDoMes's fills do not come
        // back here.
        connectGuarded(e, &QLineEdit::textEdited, this, [this, c, e] {
            Cursor& ds = s_.dtmClone->tblDeclaracao_Servico;
            // Nothing is written when no row is positioned, for example before a declared month is
            // chosen.
            if (preenchendo_ || !ds.active() || ds.isEmpty()) return;
            // The edit is started once, on the first change; later changes reuse it until a cancel
            // or post.
            if (!ds.inEdit()) ds.edit();
            ds.set(c.campo, c.cpf ? digitosDe(e->text()) : ss(e->text()));
        });
    }
    // Unlike textEdited, toggled also fires on setChecked, so the preenchendo_ guard is what stops
    // mostraDoMes from writing the flag back.
    connectGuarded(chkIN_RET_DS, &QCheckBox::toggled, this, [this](bool marcado) {
        Cursor& ds = s_.dtmClone->tblDeclaracao_Servico;
        if (preenchendo_ || !ds.active() || ds.isEmpty()) return;
        if (!ds.inEdit()) ds.edit();
        ds.set("IN_RET_DS", marcado ? "S" : "N");
    });
}

void TfrmGeracaoDeclaracao::mostra() {
    // done clears this context on close; btnLocalizaDeclaranteClick restores it after the list
    // dialog.
    s_.session.ContextoChamada = "ger";
    mskCPF_CNPJGeracao->clear();
    mskCCMGeracao->clear();
    edtCD_CCM_DEC->clear();
    lblNomeRazaoSocial->clear();
    cboMesgeracao->clear();
    // The month stays unusable until a declarant is chosen.
    cboMesgeracao->setEnabled(false);
    prgGeracao->hide();
    // Also disables "Gerar Arquivo", so generation needs a declared month to have been chosen.
    habilitaResponsavel(false);
    // Blocks until the window closes; done runs on every close path.
    exec();
}

void TfrmGeracaoDeclaracao::habilitaResponsavel(bool sim) {
    for (const Caixa& c : kCaixas) (this->*(c.caixa))->setEnabled(sim);
    chkIN_RET_DS->setEnabled(sim);
    btnGeraArquivo->setEnabled(sim);
}

void TfrmGeracaoDeclaracao::fechaCursores() {
    s_.dtmClone->tblDeclaracao_Servico.close();
    s_.dtmClone->tblDeclarante.close();
}

void TfrmGeracaoDeclaracao::btnLocalizaDeclaranteClick() {
    Cursor& ds = s_.dtmClone->tblDeclaracao_Servico;
    // Only a modified pending edit needs confirmation; an unmodified one is simply closed with the
    // cursors.
    if (ds.active() && ds.inEdit() && ds.modified()) {
        if (!s_.session.prompter().question(
                "Os dados de identificação do responsável foram alterados e serão perdidos! Confirma?"))
            return;
        // Discards the typed responsible data before the cursors close.
        ds.cancel();
    }
    fechaCursores();
    const auto escolhido = lista_.escolhe("ger");
    s_.session.ContextoChamada = "ger";  // the list clears it when it closes
    if (!escolhido) return;
    // The mask is set before the text so the identifier is formatted by the chosen declarant's own
    // mask.
    mskCPF_CNPJGeracao->setInputMask(mascaraQt(escolhido->mascaraCnpjCpf));
    mskCPF_CNPJGeracao->setText(qs(escolhido->cnpjCpf));
    edtCD_CCM_DEC->setText(qs(escolhido->ccm));
    lblNomeRazaoSocial->setText(qs(escolhido->nome));
    mskCCMGeracao->setText(qs(escolhido->ccmExibido));
    cboMesgeracao->clear();
    for (const auto& m : escolhido->meses) cboMesgeracao->addItem(qs(m));
    // Index -1 leaves no month selected, and because no activation fires, the responsible boxes
    // stay off until the user picks.
    cboMesgeracao->setCurrentIndex(-1);
    cboMesgeracao->setEnabled(true);
    habilitaResponsavel(false);
}

void TfrmGeracaoDeclaracao::cboMesgeracaoEnter() {
    staGeracao->clear();
    // With no declarant chosen, the combo is left as it is.
    const std::string cnpj = digitosDe(mskCPF_CNPJGeracao->text());
    if (cnpj.empty()) return;
    const QString atual = cboMesgeracao->currentText();
    cboMesgeracao->clear();
    // Re-reads the months from the main data module, not the clone, so months saved elsewhere
    // since the choice appear.
    for (const Date& m : MesesDoDeclarante(*s_.dtm, cnpj, ss(edtCD_CCM_DEC->text())))
        cboMesgeracao->addItem(qs(m.monthText()));
    // findText gives -1 when the previous month is no longer listed, which leaves nothing
    // selected.
    cboMesgeracao->setCurrentIndex(cboMesgeracao->findText(atual));
}

void TfrmGeracaoDeclaracao::cboMesgeracaoChange() {
    const auto mes = Date::fromMonthText(ss(cboMesgeracao->currentText()));
    // Text that parses as no month changes nothing, not even the enabled state.
    if (!mes) return;
    const MesDaGeracao m = PosicionaMesGeracao(*s_.dtmClone, digitosDe(mskCPF_CNPJGeracao->text()),
                                               ss(edtCD_CCM_DEC->text()), *mes);
    // An undeclared month disables the responsible boxes and the generate button again.
    if (!m.declarado) {
        habilitaResponsavel(false);
        return;
    }
    // A month already sent only warns; its row is still shown and editable.
    if (m.jaEnviado) s_.session.prompter().warning(MensagemDeclaracaoJaEnviada);
    mostraDoMes();
    habilitaResponsavel(true);
}

// The row's values copied into the boxes.
void TfrmGeracaoDeclaracao::mostraDoMes() {
    const Cursor& ds = s_.dtmClone->tblDeclaracao_Servico;
    // setChecked emits toggled, so the flag is raised to block the write-back for the duration of
    // the fill.
    preenchendo_ = true;
    for (const Caixa& c : kCaixas) (this->*(c.caixa))->setText(qs(ds.asString(c.campo)));
    chkIN_RET_DS->setChecked(ds.asString("IN_RET_DS") == "S");
    preenchendo_ = false;
}

QLineEdit* TfrmGeracaoDeclaracao::caixaDoCampo(const std::string& campo) const {
    for (const Caixa& c : kCaixas)
        if (campo == c.campo) return this->*(c.caixa);
    // Fields outside the table yield null, which focaCampo treats as nothing to focus.
    return nullptr;
}

void TfrmGeracaoDeclaracao::btnGeraArquivoClick() {
    Prompter& prompter = s_.session.prompter();
    // progresso and linhas are locals captured by reference in the callbacks below, which is sound
    // only because GeraDeclaracao returns before this method does.
    ProgressoNaBarra progresso(prgGeracao);
    QStringList linhas;
    PassosGeracao passos(prompter);
    passos.progresso = &progresso;
    passos.escreve = [&linhas](const std::string& l) { linhas << qs(l); };
    passos.configuracaoRegional = [&prompter] { return ConfiguracaoRegionalValida(prompter); };
    // The window starts with the lines of the generation's own checks and
    // goes on with the analysis's.
    passos.analisaEmJanela = [&](EstadoAnalise& estado, const Date& mes) {
        analise_.limpa();
        for (const QString& l : linhas) analise_.escreve(ss(l));
        return MostraAnalise(analise_, *s_.dtmClone, mes, estado, &progresso);
    };
    passos.escolhePasta = [this]() -> std::optional<std::string> {
        const std::string pasta = pastas_.escolhe();
        // The folder dialog's "vazio" sentinel becomes nullopt, which the core treats as a
        // cancelled choice.
        if (pasta == "vazio") return std::nullopt;
        return pasta;
    };
    passos.focaCampo = [this](const std::string& campo) {
        // The declarant and month have no text box here, so the control that sets them takes the
        // focus instead.
        if (campo == "CD_CNPJ_CPF_DEC") btnLocalizaDeclarante->setFocus();
        else if (campo == "DT_MES") cboMesgeracao->setFocus();
        else if (QLineEdit* e = caixaDoCampo(campo)) e->setFocus();
    };
    prgGeracao->setValue(0);
    prgGeracao->show();
    GeraDeclaracao(*s_.dtmClone, passos);
    // The boxes are refilled from the row whenever one is still positioned after the generation.
    if (s_.dtmClone->tblDeclaracao_Servico.active() && !s_.dtmClone->tblDeclaracao_Servico.isEmpty()) mostraDoMes();
}

void TfrmGeracaoDeclaracao::btnFecharClick() {
    Cursor& ds = s_.dtmClone->tblDeclaracao_Servico;
    // Any pending responsible edit is discarded without asking, unlike when another declarant is
    // chosen.
    if (ds.active() && ds.inEdit()) ds.cancel();
    fechaCursores();
    // reject leads to done, which also clears the call context.
    reject();
}

void TfrmGeracaoDeclaracao::done(int r) {
    Cursor& ds = s_.dtmClone->tblDeclaracao_Servico;
    // Repeated here because Escape and closing the window reach done without btnFecharClick.
    if (ds.active() && ds.inEdit()) ds.cancel();
    s_.session.ContextoChamada.clear();
    staGeracao->clear();
    QDialog::done(r);
}

}  // namespace zim
