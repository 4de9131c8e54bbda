/*
 * Builds the registration tab: one radio per qualification, the two key edits (identifier and
 * CCM), one bound edit per declarant field and a list of service codes. Typing into a bound edit
 * writes straight into tblDeclarante through editaCampo. Every notice from that cursor comes back
 * through mostraRegistro, which refreshes all edits except the one being typed, and the session's
 * entries callback refreshes the key edits and Confirma. The qualification (TP_DEC) drives the
 * layout: rdbTP_DECChange applies RegraDaQualificacao to captions, masks and which edits are
 * enabled. The key edits reach the record only through ConfirmaDeclarante, and after confirming,
 * opening or cancelling, travaChave locks them and the qualification.
 */
#include "declarants/ui/registration_tab.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/prompter.h"
#include "app/startup.h"
#include "widgets/help.h"
#include "declarants/registration.h"
#include "declarants/ui/services_dialog.h"
#include "domain/vocabularies.h"
#include "widgets/notice_windows.h"
#include "widgets/ui_helpers.h"
#include "widgets/guard.h"

namespace zim {

namespace {

// The edits the confirmation demands, painted pale yellow.
const char* const kExigidos[] = {"NM_RZSOC_DEC", "CD_LOGR_DEC", "NM_LOGR_DEC", "NR_LOGR_DEC",
                                 "NM_BAIR_DEC",  "NM_MUNI_DEC", "CD_EST_DEC",  "CD_CEP_DEC"};

// A linear scan of the eight names; it decides the yellow paint at creation only.
bool exigido(const std::string& campo) {
    for (const char* c : kExigidos)
        if (campo == c) return true;
    return false;
}

}  // namespace

CadastroDeclarante::CadastroDeclarante(Sistema& sistema, TfrmServicos& servicos, TfrmMensagem1& mensagem1,
                                       QWidget* parent)
    : QWidget(parent), s_(sistema), frmServicos_(servicos), frmMensagem1_(mensagem1) {
    setObjectName("CadastroDeclarante");
    rdbTP_DEC = new QGroupBox(u("&Qualificação"), this);
    rdbTP_DEC->setObjectName("rdbTP_DEC");
    grupoTP_DEC_ = new QButtonGroup(this);
    auto* layoutTP = new QVBoxLayout(rdbTP_DEC);
    // The buttons are kept by qualification code for rdbTP_DECChange and mnuNovoDeclaranteClick; a
    // click goes through escolheQualificacao, which can undo it.
    for (const auto& q : QualificacoesDeclarante()) {
        auto* b = new QRadioButton(qs(q.legenda), rdbTP_DEC);
        b->setObjectName(qs("rdbTP_DEC_" + q.codigo));
        grupoTP_DEC_->addButton(b);
        layoutTP->addWidget(b);
        opcoesTP_DEC[q.codigo] = b;
        connectGuarded(b, &QRadioButton::clicked, this, [this, c = q.codigo] { escolheQualificacao(c); });
    }

    lblCD_CNPJ_CPF_DEC = rotulo("CNPJ ou CPF", this);
    mskCD_CNPJ_CPF_DEC = new QLineEdit(this);
    mskCD_CNPJ_CPF_DEC->setObjectName("mskCD_CNPJ_CPF_DEC");
    lblCD_CCM_DEC = rotulo("CCM (Inscrição Municipal)", this);
    mskCD_CCM_DEC = new QLineEdit(this);
    mskCD_CCM_DEC->setObjectName("mskCD_CCM_DEC");

    // The bound edits: field, label and maximum length (0: the field's width).
    const struct {
        const char* campo;
        const char* rotulo;
        int largura;
    } campos[] = {{"NM_RZSOC_DEC", "Nome ou Razão Social", 100}, {"NM_FANT_DEC", "Nome Fantasia", 100},
                  {"CD_LOGR_DEC", "Tipo de Logradouro", 0},      {"NM_LOGR_DEC", "Logradouro", 0},
                  {"NR_LOGR_DEC", "Número", 8},                  {"DC_CLOGR_DEC", "Complemento", 0},
                  {"NM_BAIR_DEC", "Bairro", 0},                  {"NM_MUNI_DEC", "Município", 0},
                  {"CD_EST_DEC", "UF", 2},                       {"CD_CEP_DEC", "CEP", 0},
                  {"CD_TEL_DEC", "Telefone", 0},                 {"CD_FAX_DEC", "Fax", 0},
                  {"DC_EMAIL_DEC", "E-mail", 0}};
    for (const auto& c : campos) criaEdit(c.campo, c.rotulo, c.largura);
    // The same label as labels["NM_RZSOC_DEC"], kept apart because its caption follows the
    // qualification.
    lblNM_RZSOC_DEC = labels["NM_RZSOC_DEC"];
    // The number takes digits only (and backspace); the CEP keeps its mask.
    edits["NR_LOGR_DEC"]->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,8}"), this));
    edits["CD_CEP_DEC"]->setInputMask(mascaraQt(MascaraCEP));

    lstServico_declarante = new QListWidget(this);
    lstServico_declarante->setObjectName("lstServico_declarante");
    // The list cannot be focused or selected; it changes only through the services dialog or when
    // a declarant is loaded.
    lstServico_declarante->setFocusPolicy(Qt::NoFocus);
    lstServico_declarante->setSelectionMode(QAbstractItemView::NoSelection);
    lstServico_declarante->setToolTip(u("Lista de código de serviços prestados constantes na última FDC emitida"));
    btnServicosPrestados = new QPushButton(u("Incluir Serviços"), this);
    btnServicosPrestados->setObjectName("btnServicosPrestados");
    btnConfirmaDeclarante = new QPushButton(u("Confirma"), this);
    btnConfirmaDeclarante->setObjectName("btnConfirmaDeclarante");
    btnConfirmaDeclarante->setDefault(true);
    // mostraEntradas enables it later from the session's entries.
    btnConfirmaDeclarante->setEnabled(false);
    btnCancelaDeclarante = new QPushButton(u("Cancela"), this);
    btnCancelaDeclarante->setObjectName("btnCancelaDeclarante");
    btnAjudaCadastro = new QPushButton(u("Ajuda"), this);
    btnAjudaCadastro->setObjectName("btnAjudaCadastro");

    montaLayout();
    // Must come after every edit exists, since mostraRegistro walks the edits map.
    ligaRegistro();
    // "Confirma" is the tab's default button: Enter in any entry presses it.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connectGuarded(e, &QLineEdit::returnPressed, this, [this] {
            if (btnConfirmaDeclarante->isEnabled()) btnConfirmaDeclarante->click();
        });
    connectGuarded(btnConfirmaDeclarante, &QPushButton::clicked, this, &CadastroDeclarante::btnConfirmaDeclaranteClick);
    connectGuarded(btnCancelaDeclarante, &QPushButton::clicked, this, &CadastroDeclarante::btnCancelaDeclaranteClick);
    connectGuarded(btnServicosPrestados, &QPushButton::clicked, this, &CadastroDeclarante::btnServicosPrestadosClick);
    LigaAjuda(btnAjudaCadastro, this, 1006);
    // Everything starts disabled until a qualification is applied.
    desabilitaTudo();
}

QLineEdit* CadastroDeclarante::criaEdit(const char* campo, const char* texto, int largura) {
    auto* l = rotulo(texto, this);
    l->setObjectName(QString("lbl") + campo);
    auto* e = new QLineEdit(this);
    e->setObjectName(QString("edt") + campo);
    if (largura > 0) e->setMaxLength(largura);
    labels[campo] = l;
    edits[campo] = e;
    l->setBuddy(e);
    pintaEntrada(e, exigido(campo));
    const std::string nome = campo;
    // Every text edit but the CEP forces upper case.
    if (nome != "CD_CEP_DEC") forcaMaiusculas(e);
    // textEdited fires only on user input, not on setText, so mostraRegistro refreshing an edit
    // never writes back into the record.
    connectGuarded(e, &QLineEdit::textEdited, this, [this, nome, e] { editaCampo(nome, e->text()); });
    return e;
}

void CadastroDeclarante::montaLayout() {
    auto* g = new QGridLayout;
    int row = 0;
    // Each row pairs a label and an edit in columns 0–1 and, optionally, a second pair in columns
    // 2–3.
    auto linha = [&](QWidget* a, QWidget* b, QWidget* c = nullptr, QWidget* d = nullptr) {
        g->addWidget(a, row, 0);
        g->addWidget(b, row, 1);
        if (c) g->addWidget(c, row, 2);
        if (d) g->addWidget(d, row, 3);
        ++row;
    };
    linha(lblCD_CNPJ_CPF_DEC, mskCD_CNPJ_CPF_DEC, lblCD_CCM_DEC, mskCD_CCM_DEC);
    for (auto [a, b] : {std::pair{"NM_RZSOC_DEC", "NM_FANT_DEC"}, std::pair{"CD_LOGR_DEC", "NM_LOGR_DEC"},
                        std::pair{"NR_LOGR_DEC", "DC_CLOGR_DEC"}, std::pair{"NM_BAIR_DEC", "NM_MUNI_DEC"},
                        std::pair{"CD_EST_DEC", "CD_CEP_DEC"}, std::pair{"CD_TEL_DEC", "CD_FAX_DEC"}})
        linha(labels[a], edits[a], labels[b], edits[b]);
    linha(labels["DC_EMAIL_DEC"], edits["DC_EMAIL_DEC"]);

    auto* codigos = new QGroupBox(u("Códigos"), this);
    codigos->setObjectName("grpServicos");
    auto* lc = new QVBoxLayout(codigos);
    lc->addWidget(lstServico_declarante);
    lc->addWidget(btnServicosPrestados);

    auto* botoes = new QVBoxLayout;
    botoes->addWidget(codigos, 1);
    botoes->addWidget(btnConfirmaDeclarante);
    botoes->addWidget(btnCancelaDeclarante);
    botoes->addWidget(btnAjudaCadastro);

    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(rdbTP_DEC);
    esquerda->addLayout(g);
    esquerda->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(esquerda, 4);
    layout->addLayout(botoes, 1);
}

// The record's side: what the data module's declarant events and the
// view's moves bring into the tab.
void CadastroDeclarante::ligaRegistro() {
    // Holds one callback only, so assigning here replaces any earlier listener.
    s_.session.onDeclarantEntriesChanged = [this] { mostraEntradas(); };
    // Any notice from the cursor, whatever its kind, triggers a full refresh of the edits and the
    // qualification.
    registro_ = s_.dtm->tblDeclarante.subscribe([this](Cursor&, const CursorNotice&) { mostraRegistro(); });
}

void CadastroDeclarante::mostraEntradas() {
    const DeclarantEntries& e = s_.session.declarantEntries();
    btnConfirmaDeclarante->setEnabled(e.btnConfirmaDeclaranteEnabled);
    // Digits are compared so that mask punctuation is no difference; an equal value leaves the
    // edit, and its cursor, untouched.
    if (digitosDe(mskCD_CNPJ_CPF_DEC->text()) != e.mskCD_CNPJ_CPF_DEC) mskCD_CNPJ_CPF_DEC->setText(qs(e.mskCD_CNPJ_CPF_DEC));
    if (digitosDe(mskCD_CCM_DEC->text()) != e.mskCD_CCM_DEC) mskCD_CCM_DEC->setText(qs(e.mskCD_CCM_DEC));
}

void CadastroDeclarante::mostraRegistro() {
    Cursor& dec = s_.dtm->tblDeclarante;
    // A freshly appended row counts as a record while in edit, even though the table may still be
    // empty; without a record every edit is blanked.
    const bool temRegistro = dec.active() && (dec.inEdit() || !dec.isEmpty());
    for (auto& [campo, e] : edits) {
        // The edit being typed into keeps its text: the record drops trailing
        // blanks, which the user may be about to follow with another word.
        if (campo == campoDigitado_) continue;
        QString valor = temRegistro ? qs(dec.asString(campo)) : QString();
        // The CEP edit shows a mask while the record holds only digits (editaCampo writes
        // digitosDe), so equal digits count as equal text.
        if (e->text() != valor && !(campo == "CD_CEP_DEC" && digitosDe(e->text()) == ss(valor))) {
            e->setText(valor);
            e->setCursorPosition(0);  // a long name shows from its start
        }
    }
    const std::string tp = temRegistro ? dec.asString("TP_DEC") : std::string();
    // tpDecMostrado_ starts as "?", which matches no code, so the first refresh always applies the
    // qualification, even an empty one.
    if (tp != tpDecMostrado_) rdbTP_DECChange(tp);
}

void CadastroDeclarante::editaCampo(const std::string& campo, const QString& texto) {
    Cursor& dec = s_.dtm->tblDeclarante;
    // With the cursor closed the keystroke stays in the edit and never reaches the record.
    if (!dec.active()) return;
    campoDigitado_ = campo;
    const bool aceito = guarded(s_.session.prompter(), [&] {
        if (!dec.inEdit()) dec.edit();
        dec.setText(campo, campo == "CD_CEP_DEC" ? digitosDe(texto) : ss(texto));
    });
    if (!aceito) {
        // The entry shows the record's value again.
        campoDigitado_.clear();
        mostraRegistro();
    }
    campoDigitado_.clear();
}

// --- qualification ---------------------------------------------------------------

void CadastroDeclarante::escolheQualificacao(const std::string& tpDec) {
    Cursor& dec = s_.dtm->tblDeclarante;
    // A locked or closed record rejects the click: reapplying the shown value rechecks the
    // previous radio.
    if (qualificacaoSomenteLeitura_ || !dec.active()) {
        rdbTP_DECChange(tpDecMostrado_);  // the radio shows the record's value again
        return;
    }
    if (!dec.inEdit()) dec.edit();
    // The refresh that follows sees the new TP_DEC and calls rdbTP_DECChange through the
    // tpDecMostrado_ comparison.
    AplicaQualificacao(dec, tpDec);
    mostraRegistro();
}

void CadastroDeclarante::desabilitaTudo() {
    for (auto& [campo, e] : edits) {
        e->setEnabled(false);
        labels[campo]->setEnabled(false);
    }
    lblCD_CNPJ_CPF_DEC->setText(u("CNPJ ou CPF"));
    lblNM_RZSOC_DEC->setText(u("Nome ou Razão Social"));
    mskCD_CNPJ_CPF_DEC->setInputMask(QString());
    mskCD_CNPJ_CPF_DEC->setEnabled(false);
    lblCD_CNPJ_CPF_DEC->setEnabled(false);
    mskCD_CCM_DEC->setEnabled(false);
    lblCD_CCM_DEC->setEnabled(false);
    pintaEntrada(mskCD_CCM_DEC, false);
    pintaEntrada(mskCD_CNPJ_CPF_DEC, true);
    lstServico_declarante->setEnabled(false);
    btnServicosPrestados->setEnabled(false);
}

// Applies the qualification table to the tab, whenever TP_DEC changes (also
// when a declarant is shown).
void CadastroDeclarante::rdbTP_DECChange(const std::string& tpDec) {
    tpDecMostrado_ = tpDec;
    {
        QSignalBlocker b(grupoTP_DEC_);
        // Exclusivity is dropped so that all radios can be unchecked when tpDec is empty or
        // matches no code; the blocker keeps the group silent meanwhile.
        grupoTP_DEC_->setExclusive(false);
        for (auto& [codigo, botao] : opcoesTP_DEC) botao->setChecked(codigo == tpDec);
        grupoTP_DEC_->setExclusive(true);
    }
    if (tpDec.empty()) {
        desabilitaTudo();
        mskCD_CNPJ_CPF_DEC->clear();
        mskCD_CCM_DEC->clear();
        return;
    }
    const bool chaveLivre = !qualificacaoSomenteLeitura_;
    for (auto& [campo, e] : edits) {
        e->setEnabled(true);
        labels[campo]->setEnabled(true);
    }
    const RegraQualificacao r = RegraDaQualificacao(tpDec);
    lblCD_CNPJ_CPF_DEC->setEnabled(true);
    lblCD_CNPJ_CPF_DEC->setText(qs(r.rotuloIdentificador));
    // A CNPJ typed is no CPF, nor the reverse: the digits stay while the kind
    // of identifier does (or when there was none: a declarant being shown).
    const QString mascara = mascaraQt(r.mascaraIdentificador);
    // Only the pattern before ';' is compared, so a change of blank character alone does not count
    // as a new kind of identifier.
    const QString antes = mskCD_CNPJ_CPF_DEC->inputMask().section(';', 0, 0);
    const bool mesmoTipo = antes.isEmpty() || antes == mascara.section(';', 0, 0);
    const std::string id = mesmoTipo ? digitosDe(mskCD_CNPJ_CPF_DEC->text()) : std::string();
    mskCD_CNPJ_CPF_DEC->setInputMask(mascara);
    mskCD_CNPJ_CPF_DEC->setText(qs(id));
    mskCD_CNPJ_CPF_DEC->setEnabled(chaveLivre);
    lblNM_RZSOC_DEC->setText(qs(r.rotuloNome));

    lblCD_CCM_DEC->setEnabled(r.ccmHabilitado);
    const std::string ccm = digitosDe(mskCD_CCM_DEC->text());
    mskCD_CCM_DEC->setInputMask(mascaraQt(MascaraCCMCadastro));
    // The CCM digits survive only when the qualification allows a CCM; otherwise the edit is
    // emptied.
    mskCD_CCM_DEC->setText(r.ccmHabilitado ? qs(ccm) : QString());
    mskCD_CCM_DEC->setEnabled(r.ccmHabilitado && chaveLivre);
    pintaEntrada(mskCD_CCM_DEC, r.ccmObrigatorio);

    edits["NM_FANT_DEC"]->setEnabled(r.nomeFantasiaHabilitado);
    labels["NM_FANT_DEC"]->setEnabled(r.nomeFantasiaHabilitado);
    // A fixed municipality locks municipality and state, but their labels stay enabled from the
    // loop above.
    const bool localLivre = r.local != RegraQualificacao::Local::FixoNoMunicipio;
    edits["NM_MUNI_DEC"]->setEnabled(localLivre);
    edits["CD_EST_DEC"]->setEnabled(localLivre);
    lstServico_declarante->setEnabled(r.servicosHabilitados);
    btnServicosPrestados->setEnabled(r.servicosHabilitados);
    if (!r.servicosHabilitados) lstServico_declarante->clear();
    atualizaBotaoServicos();
}

// --- the tab's actions -------------------------------------------------------------

void CadastroDeclarante::mnuNovoDeclaranteClick() {
    // Tabs are hidden while both cursors are closed and reopened, and shown again only once a new
    // empty declarant row is appended.
    Tdtm& dtm = *s_.dtm;
    s_.session.resetWorkingSelection();
    if (mostraAbas) mostraAbas(false);
    dtm.tblDeclaracao_Servico.close();
    dtm.tblDeclarante.close();
    lstServico_declarante->clear();
    qualificacaoSomenteLeitura_ = false;
    mskCD_CNPJ_CPF_DEC->clear();
    mskCD_CCM_DEC->clear();
    dtm.tblDeclarante.open();
    dtm.tblDeclarante.append();
    dtm.tblServico_declarante.open();
    btnServicosPrestados->setText(u("Incluir Serviços"));
    if (mostraAbas) mostraAbas(true);
    if (ativaAba) ativaAba();
    // An empty qualification leaves every edit disabled until a radio is picked.
    rdbTP_DECChange({});
    opcoesTP_DEC["1"]->setFocus();
}

void CadastroDeclarante::abreDeclarante(const std::vector<std::string>& servicos) {
    lstServico_declarante->clear();
    for (const auto& c : servicos) lstServico_declarante->addItem(qs(c));
    // Locks the key before the record is shown, so the qualification applied next finds the key
    // already read-only.
    travaChave();
    if (mostraAbas) mostraAbas(true);
    if (ativaAba) ativaAba();
    mostraRegistro();
    // Applied even when TP_DEC equals the shown one, so the enabled states reflect the now locked
    // key.
    rdbTP_DECChange(s_.dtm->tblDeclarante.asString("TP_DEC"));
}

void CadastroDeclarante::travaChave() {
    qualificacaoSomenteLeitura_ = true;
    mskCD_CNPJ_CPF_DEC->setEnabled(false);
    mskCD_CCM_DEC->setEnabled(false);
    // The entries are copied, changed and written back whole so that their other values are kept.
    DeclarantEntries e = s_.session.declarantEntries();
    e.btnConfirmaDeclaranteEnabled = false;
    s_.session.setDeclarantEntries(e);
}

QStringList CadastroDeclarante::itensDaLista() const {
    QStringList out;
    for (int i = 0; i < lstServico_declarante->count(); ++i) out << lstServico_declarante->item(i)->text();
    return out;
}

void CadastroDeclarante::atualizaBotaoServicos() {
    btnServicosPrestados->setText(lstServico_declarante->count() == 0 ? u("Incluir Serviços") : u("Alterar Serviços"));
}

void CadastroDeclarante::btnConfirmaDeclaranteClick() {
    // The key edits are passed as digits only, together with the listed codes.
    EntradasCadastro entradas{digitosDe(mskCD_CNPJ_CPF_DEC->text()), digitosDe(mskCD_CCM_DEC->text()), {}};
    for (const QString& c : itensDaLista()) entradas.servicos.push_back(ss(c));
    const std::string ccmAntes = entradas.ccm;
    ResultadoConfirmacao r = ConfirmaDeclarante(*s_.dtm, s_.session.prompter(), entradas);
    // ConfirmaDeclarante may rewrite the CCM; the new value is shown only where the edit is
    // enabled.
    if (entradas.ccm != ccmAntes && mskCD_CCM_DEC->isEnabled()) mskCD_CCM_DEC->setText(qs(entradas.ccm));
    if (!r.confirmado) {
        // r.foco is an object name such as "mskCD_CCM_DEC"; an unknown or disabled widget gets no
        // focus.
        QWidget* foco = r.foco.empty() ? nullptr : findChild<QWidget*>(qs(r.foco));
        if (foco && foco->isEnabled()) foco->setFocus();
        return;
    }
    travaChave();
    mostraRegistro();
    rdbTP_DECChange(s_.dtm->tblDeclarante.asString("TP_DEC"));
}

void CadastroDeclarante::btnCancelaDeclaranteClick() {
    Tdtm& dtm = *s_.dtm;
    Cursor& dec = dtm.tblDeclarante;
    // A declarant still being inserted is discarded entirely: both cursors are cancelled and
    // closed and the tabs are hidden.
    if (dec.state() == CursorState::Insert) {
        dec.cancel();
        if (dtm.tblServico_declarante.inEdit()) dtm.tblServico_declarante.cancel();
        dec.close();
        dtm.tblServico_declarante.close();
        DeclarantEntries e = s_.session.declarantEntries();
        e.btnConfirmaDeclaranteEnabled = false;
        s_.session.setDeclarantEntries(e);
        if (mostraAbas) mostraAbas(false);
        return;
    }
    // An existing declarant loses its pending edits, and its codes are reloaded from the data
    // module.
    if (dec.inEdit()) dec.cancel();
    if (dtm.tblServico_declarante.inEdit()) dtm.tblServico_declarante.cancel();
    lstServico_declarante->clear();
    for (const auto& c : ServicosDoDeclarante(dtm)) lstServico_declarante->addItem(qs(c));
    atualizaBotaoServicos();
    travaChave();
    mostraRegistro();
}

void CadastroDeclarante::btnServicosPrestadosClick() {
    // Set anew before each showing; when the services dialog closes, it puts the declarant into
    // edit and warns through frmMensagem1_ about dispensed services.
    frmServicos_.aoFechar = [this](const QStringList& codigos) {
        Cursor& dec = s_.dtm->tblDeclarante;
        if (dec.active() && !dec.inEdit()) dec.edit();
        std::vector<std::string> lista;
        for (const QString& c : codigos) lista.push_back(ss(c));
        if (TemServicoDispensado(*s_.dtm, lista)) frmMensagem1_.mostraSemOpcao();
    };
    QStringList codigos = frmServicos_.escolhe(itensDaLista());
    // The list is replaced only on acceptance; cancelling keeps the previous codes, though the
    // caption is still refreshed.
    if (frmServicos_.result() == QDialog::Accepted) {
        lstServico_declarante->clear();
        lstServico_declarante->addItems(codigos);
    }
    atualizaBotaoServicos();
}

}  // namespace zim
