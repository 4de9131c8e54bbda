/*
 * Builds and runs the fiscal tab of the open declarant: a month list, the month's regime panel and
 * three sub-tabs at indices 0, 1 and 2, for issued invoices (family "N"), tickets ("I") and
 * received documents ("D"). The widgets work on the cursors of s_.dtm. tblDeclaracao_Servico holds
 * the shown month's row, tblDado_Fiscal the chosen service's row, and the grids show the views
 * opened after it. selection() keeps the month, the sub-tab and each family's service between
 * visits. entraNaAba and cboMesIncidenciaChange lead into ctrTabDocumentoFiscalChange, which sets
 * up the active sub-tab through escolheServico or abreAbaDocumentos, and the month row must be
 * open before any service row is located.
 */
#include "declarants/ui/fiscal_tab.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/format.h"
#include "base/globals.h"
#include "base/prompter.h"
#include "app/startup.h"
#include "widgets/help.h"
#include "declarants/declarant_list.h"
#include "declarants/deletion.h"
#include "declarants/months.h"
#include "declarants/ui/deletion_progress.h"
#include "declarants/ui/month_dialogs.h"
#include "records/listing.h"
#include "records/totals.h"
#include "records/ui/deductions_dialog.h"
#include "records/ui/document_grid.h"
#include "records/ui/invoice_grid.h"
#include "records/ui/ticket_exemption_dialog.h"
#include "records/ui/ticket_grids.h"
#include "domain/vocabularies.h"
#include "records/complements.h"
#include "records/ui/regime_dialog.h"
#include "widgets/notice_windows.h"
#include "widgets/ui_helpers.h"
#include "widgets/guard.h"

namespace zim {

namespace {

QCheckBox* caixa(const char* nome, const char* texto, QWidget* parent) {
    auto* c = new QCheckBox(u(texto), parent);
    c->setObjectName(nome);
    return c;
}

// Shared by both service lists, and put back by esqueceServico once a service is deleted, so a
// list whose hint named a code returns to this text.
constexpr const char* kDicaListaServicos = "Lista os serviços declarados nesta incidência";

// An arrow that enlarges or reduces the sub-tab set when clicked.
class Seta : public QLabel {
public:
    // Each sub-tab gets one upward and one downward arrow. ampliaSubAbas keeps exactly one of the
    // pair visible, so the arrow shown always offers the other size.
    Seta(const char* nome, bool paraCima, const char* dica, QWidget* parent) : QLabel(parent) {
        setObjectName(nome);
        setText(paraCima ? QStringLiteral("▲") : QStringLiteral("▼"));
        setToolTip(u(dica));
        setCursor(Qt::PointingHandCursor);
    }
    // May be left empty, and a click then does nothing.
    std::function<void()> aoClicar;

protected:
    // The press is not passed on to QLabel; the callback runs inside guarded.
    void mousePressEvent(QMouseEvent*) override {
        guarded([this] {
            if (aoClicar) aoClicar();
        });
    }
};

// Tells when the user leaves an entry: Tab, a click elsewhere, a menu title,
// or Enter. Another window taking the focus (a message box, another
// program) is not leaving it, nor is opening the entry's own list. The exit
// is handled once the focus has moved: a message box opened in the middle
// of a focus change, and the focus put back from there, would leave the
// focus half moved.
class SaidaDaEntrada : public QObject {
public:
    // Parented to the entry, so the filter lives exactly as long as the entry it watches.
    SaidaDaEntrada(QWidget* entrada, std::function<void()> aoSair) : QObject(entrada), aoSair_(std::move(aoSair)) {
        entrada->installEventFilter(this);
    }

protected:
    // Always returns false, so the entry still gets every event: Enter both reports an exit and
    // reaches the entry as usual.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusOut && saiu(static_cast<QWidget*>(o), static_cast<QFocusEvent*>(e)->reason()))
            avisaSaida();
        if (e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(e)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) avisaSaida();
        }
        return false;
    }

private:
    // pendente_ folds several triggers made before the queued call runs into one exit. Enter
    // followed by a click elsewhere in the same cycle reports aoSair_ once, after the focus change
    // has finished.
    void avisaSaida() {
        if (pendente_) return;
        pendente_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the callback, so an exit reported while aoSair_ runs is queued
                // again rather than dropped; cboPC_RED_ISSExit has its own flag for that case.
                pendente_ = false;
                guarded(aoSair_);
            },
            Qt::QueuedConnection);
    }

    // A window activation change is never an exit, and any reason other than a popup always is.
    // For a popup, only a popup whose parent widget is the entry itself, its own list, keeps the
    // focus inside the entry.
    static bool saiu(QWidget* entrada, Qt::FocusReason motivo) {
        if (motivo == Qt::ActiveWindowFocusReason) return false;
        if (motivo != Qt::PopupFocusReason) return true;
        QWidget* lista = QApplication::activePopupWidget();
        return !lista || lista->parentWidget() != entrada;
    }
    std::function<void()> aoSair_;
    bool pendente_ = false;
};

}  // namespace

// The order matters: criaSubAbas lays out cboMesIncidencia and pnlRegime, so the header and the
// regime must exist first, and ligaEventos needs every widget already built.
DadosFiscais::DadosFiscais(Sistema& sistema, DialogosDaAbaFiscal dialogos, QWidget* parent)
    : QWidget(parent), s_(sistema), j_(std::move(dialogos)) {
    setObjectName("DadosFiscais");
    criaCabecalho();
    criaRegime();
    criaSubAbas();
    ligaEventos();
}

// The selection lives in the session, so the month, the sub-tab and the services chosen here
// outlive the tab's widgets.
WorkingSelection& DadosFiscais::selection() const { return s_.session.selection; }

// The current declarant row's TP_DEC decides which sub-tabs show, whether the regime panel shows
// and which regimes can be picked.
std::string DadosFiscais::tpDec() const { return s_.dtm->tblDeclarante.asString("TP_DEC"); }

// The list's text as shown; callers turn it into a date with Date::fromMonthText, which may yield
// nothing for an empty list.
std::string DadosFiscais::mesMostrado() const { return ss(cboMesIncidencia->currentText()); }

// --- layout -----------------------------------------------------------------------

void DadosFiscais::criaCabecalho() {
    // aoEntrar is wired in ligaEventos to refill the list each time the user enters it.
    cboMesIncidencia = new ListaComEntrada(this);
    cboMesIncidencia->setObjectName("cboMesIncidencia");
    cboMesIncidencia->setToolTip(u("Selecione o mês de incidência declarado"));
    btnExcluirMesIncidencia =
        botao("btnExcluirMesIncidencia", "Excluir", this, "Exclui incidência e os respectivos documentos fiscais");
    btnAnaliseMesIncidencia = botao("btnAnaliseMesIncidencia", "Analisar Incidência", this);
    btnDeclararIncidencia = botao("btnDeclararIncidencia", "Declarar novo mês de incidência", this,
                                  "Inicia a declaração de uma nova indidência");
}

void DadosFiscais::criaRegime() {
    pnlRegime = new QWidget(this);
    pnlRegime->setObjectName("pnlRegime");
    rdbTP_REG_DS = new QGroupBox(u("Regime"), pnlRegime);
    rdbTP_REG_DS->setObjectName("rdbTP_REG_DS");
    rdbTP_REG_DS->setToolTip(u("Selecione o regime em que a empresa se enquadra"));
    auto* lr = new QGridLayout(rdbTP_REG_DS);
    lr->setContentsMargins(6, 0, 6, 0);
    lr->setVerticalSpacing(0);
    // Each regime code becomes one radio button keyed by that code in opcoesTP_REG_DS, which
    // mostraRegime, habilitaRegimesPorQualificacao and ligaEventos all walk by code.
    const std::pair<const char*, const char*> regimes[] = {
        {"N", "Não optante pelo Simples (Nacional ou Federal), nem enquadrado no Regime Microempresa Municipal"},
        {"F", "Optante pelo Simples:  ou Nacional (após 07/2007) ou Federal (como ME -  até 06/2007)"},
        {"M", "Enquadrado no Regime Microempresa Municipal.            Percentual de redução do ISS:"}};
    for (auto [codigo, legenda] : regimes) {
        auto* b = new QRadioButton(u(legenda), rdbTP_REG_DS);
        b->setObjectName(QString("rdbTP_REG_DS_") + codigo);
        opcoesTP_REG_DS[codigo] = b;
    }
    lr->addWidget(opcoesTP_REG_DS["N"], 0, 0);
    lr->addWidget(opcoesTP_REG_DS["F"], 1, 0);
    // Shown only while the month's regime is "M"; rdbTP_REG_DSChange decides.
    cboPC_RED_ISS = new QComboBox(rdbTP_REG_DS);
    cboPC_RED_ISS->setObjectName("cboPC_RED_ISS");
    cboPC_RED_ISS->setEditable(true);
    cboPC_RED_ISS->setInsertPolicy(QComboBox::NoInsert);  // a typed percentage is not a list item
    for (int pc : PercentuaisReducaoISS()) cboPC_RED_ISS->addItem(QString::number(pc));
    // Up to three digits, or nothing: "15" and "100" can be typed, while "1000" or "5,5" are
    // refused as they are typed.
    cboPC_RED_ISS->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this));
    cboPC_RED_ISS->setToolTip(u("Percentual de redução de alíquota de ISS para regime microempresa municipal"));
    cboPC_RED_ISS->setFixedWidth(70);
    cboPC_RED_ISS->hide();
    // The box follows the third caption on its own line, so showing it takes
    // no width from the other captions.
    auto* pc = new QHBoxLayout;
    pc->setSpacing(2);
    pc->addWidget(opcoesTP_REG_DS["M"]);
    pc->addWidget(cboPC_RED_ISS);
    pc->addWidget(rotulo("%", rdbTP_REG_DS));
    pc->addStretch();
    lr->addLayout(pc, 2, 0);
    // Wired to its help topic in ligaEventos.
    btnAjudaDadosFiscais = botao("btnAjudaDadosFiscais", "Ajuda", pnlRegime);
    auto* l = new QHBoxLayout(pnlRegime);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(rdbTP_REG_DS, 1);
    l->addWidget(btnAjudaDadosFiscais, 0, Qt::AlignBottom);
}

// Builds the parts every sub-tab has. familia is "N", "I" or "D", and the object names get the
// suffix NFE, ING or DOC. sub.totais ends up with four widgets in order: base caption, base
// amount, tax caption, tax amount; mostraTotais writes indices 1 and 3.
SubAbaFiscal DadosFiscais::criaSubAba(const char* nome, const char* legenda, const char* familia, int topicoAjuda) {
    SubAbaFiscal sub;
    sub.aba = new QWidget(ctrTabDocumentoFiscal);
    sub.aba->setObjectName(nome);
    ctrTabDocumentoFiscal->addTab(sub.aba, u(legenda));
    // The count is taken after adding, so the three sub-tabs name their arrows with 1, 2 and 3;
    // the first gets "setacima1" and "setabaixo1".
    const int n = ctrTabDocumentoFiscal->count();
    sub.setacima = new Seta(qPrintable(QString("setacima%1").arg(n)), true, "Click aqui para ampliar a tela", sub.aba);
    sub.setabaixo = new Seta(qPrintable(QString("setabaixo%1").arg(n)), false, "Click aqui para reduzir a tela", sub.aba);
    // Normal size at start: only the enlarging arrow shows.
    sub.setabaixo->hide();
    // The casts hold because both arrows were just created as Seta.
    static_cast<Seta*>(sub.setacima)->aoClicar = [this] { ampliaSubAbas(true); };
    static_cast<Seta*>(sub.setabaixo)->aoClicar = [this] { ampliaSubAbas(false); };
    const bool documentos = std::string(familia) == "D";
    // "D" gives DOC, any other family starting with 'N' gives NFE, and the rest give ING.
    const QString sufixo = documentos ? "DOC" : familia[0] == 'N' ? "NFE" : "ING";
    sub.btnAjuda = botao(qPrintable("btnAjuda" + sufixo), "Ajuda", sub.aba);
    LigaAjuda(sub.btnAjuda, sub.aba, topicoAjuda);
    sub.grpCaract = new QGroupBox(u("Características deste Serviço"), sub.aba);
    sub.btnCalcular = botao(qPrintable("btnCalc_" + sufixo), "Calcular Imposto", sub.aba);
    {
        // Red while it can be pressed; disabled, it looks like any disabled button.
        QPalette vermelho = sub.btnCalcular->palette();
        // The disabled colour group is left alone, so a disabled button keeps the platform's grey.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            vermelho.setColor(g, QPalette::ButtonText, Qt::red);
        sub.btnCalcular->setPalette(vermelho);
    }
    if (!documentos) sub.btnCalcular->setToolTip(u("Calcula o valor dos impostos"));
    const bool bilhetes = std::string(familia) == "I";
    // Tickets use their own caption for the tax total; the base caption is the same on all three
    // sub-tabs.
    for (const char* t : {RotuloTotalBase, bilhetes ? RotuloTotalImpostoIngressos : RotuloTotalImposto}) {
        sub.totais.push_back(rotulo(t, sub.aba));
        auto* valor = new QLineEdit("0,00", sub.aba);
        valor->setReadOnly(true);
        valor->setFocusPolicy(Qt::ClickFocus);  // Tab passes the totals by: nothing to type there
        // Sized to the widest amount, so a long total is never cut.
        LarguraDoTexto(valor, u(TotalMonetarioMaisLargo));
        valor->setAlignment(Qt::AlignRight);
        sub.totais.push_back(valor);
    }
    return sub;
}

// The sub-tabs are added in the order nf, ing, doc, which fixes the indices 0, 1 and 2 that
// entraNaAba, ctrTabDocumentoFiscalChange, refazServicoAtivo and selection().AbaFiscalAtual rely
// on.
void DadosFiscais::criaSubAbas() {
    ctrTabDocumentoFiscal = new QTabWidget(this);
    ctrTabDocumentoFiscal->setObjectName("ctrTabDocumentoFiscal");

    nf = criaSubAba("tabNF_Emitida", "Notas Fiscais Emitidas", "N", 1015);
    nf.cboServico = new ListaComEntrada(nf.aba);
    nf.cboServico->setObjectName("cboServicoDeclarado");
    nf.cboServico->setToolTip(u(kDicaListaServicos));
    nf.btnDeclararServico = botao("btnDeclararServico", "Declarar outro serviço", nf.aba,
                                  "Inicia a declaração de notas fiscais de um novo serviço");
    nf.btnExcluir = botao("btnExcluirServicoDeclarado", "Excluir", nf.aba, "Exclui o serviço e as respectivas notas fiscais");
    nf.grpCaract->setObjectName("grpCaract_Servico_NF");
    nf.chkIN_MOV_DF = caixa("chkIN_MOV_DF", "Não houve movimento", nf.grpCaract);
    nf.chkIN_REG_ESTIM = caixa("chkIN_REG_ESTIM", "Enquadrado em regime de estimativa", nf.grpCaract);
    nf.chkIN_DISP_DOC = caixa("chkIN_DISP_DOC_NF", "Dispensado de emissão de documentos fiscais", nf.grpCaract);
    nf.btnRegimeEspecial = botao("btnAlteraRegimeEspecial", "Regime Especial e Isenções", nf.grpCaract);
    grdNF_emitida = new GradeNF_emitida(*s_.dtm, nf.aba);
    // grades and navegadores are parallel: the navigator at index i belongs to the grid at index i
    // in the layout loop below.
    nf.grades = {grdNF_emitida};
    nf.navegadores = {grdNF_emitida->navigator(
        "dbnNF_emitida", {u("Inclui uma nova linha de Nota Fiscal"), u("Exclui a nota fiscal selecionada"),
                          u("Confirma os dados digitados da Nota Fiscal"),
                          u("Cancela alteração de dados da Nota Fiscal")})};
    nf.btnComplemento = botao("btnNF_complemento", "Complemento", nf.aba);

    ing = criaSubAba("tabBilhetes", "Bilhetes de Diversão Pública", "I", 1000);
    ing.cboServico = new ListaComEntrada(ing.aba);
    ing.cboServico->setObjectName("cboServicoDeclaradoIngresso");
    ing.cboServico->setToolTip(u(kDicaListaServicos));
    ing.btnDeclararServico = botao("btnDeclararServicoIngresso", "Declarar outro serviço", ing.aba,
                                   "Inicia a declaração de bilhetes de um novo serviço");
    ing.btnExcluir = botao("btnExcluirServicoIngresso", "Excluir", ing.aba, "Exclui o serviço e os respectivos bilhetes");
    ing.grpCaract->setObjectName("grpCaract_Servico_ING");
    ing.chkIN_MOV_DF = caixa("chkIN_MOV_DF_ING", "Não houve movimento", ing.grpCaract);
    ing.chkIN_REG_ESTIM = caixa("chkIN_REG_ESTIM_ING", "Enquadrado em regime de estimativa", ing.grpCaract);
    ing.chkIN_DISP_DOC = caixa("chkIN_DISP_DOC_ING", "Dispensado de emissão de documentos fiscais", ing.grpCaract);
    ing.btnRegimeEspecial = botao("btnIsenBilhetes", "Isenções", ing.grpCaract);
    // Tickets have two grids, authorized and consumed, side by side with a navigator each.
    grdIngressoChancelado = CriaGradeIngressoChancelado(*s_.dtm, ing.aba);
    grdIngressoConsumido = CriaGradeIngressoConsumido(*s_.dtm, ing.aba);
    ing.grades = {grdIngressoChancelado, grdIngressoConsumido};
    ing.navegadores = {
        grdIngressoChancelado->navigator(
            "dbnIngressoChancelado",
            {u("Inclui uma nova linha de Ingresso Chancelado"), u("Exclui o Ingresso Chancelado selecionado"),
             u("Confirma os dados digitados do Ingresso Chancelado"),
             u("Cancela alteração de dados do Ingresso Chancelado")}),
        grdIngressoConsumido->navigator(
            "dbnIngressoConsumido",
            {u("Inclui uma nova linha de Ingresso Consumido"), u("Exclui o Ingresso Consumido selecionado"),
             u("Confirma os dados digitados do Ingresso Consumido"),
             u("Cancela alteração de dados do Ingresso Consumido")})};

    // The documents sub-tab gets no service list, declare button, estimation and dispensation
    // boxes, regime button or complement button; the layout loop below checks each of them before
    // use.
    doc = criaSubAba("tabDocumentoRecebido", "Documentos relativos a Serviços Tomados", "D", 1004);
    doc.btnExcluir = botao("btnExcluirServicoDoctos", "Excluir", doc.aba,
                           "Exclui todos os Documentos relativos a Serviços Tomados");
    doc.grpCaract->setObjectName("grpCaract_Servico_DOC");
    doc.chkIN_MOV_DF = caixa("chkIN_MOV_DF_DOC", "Não houve serviço tomado", doc.grpCaract);
    doc.chkIN_MOV_DF->setToolTip(u("Indica que não houve serviço tomado nesta incidência"));
    grdDocumento_recebido = new GradeDocumento_recebido(*s_.dtm, doc.aba);
    doc.grades = {grdDocumento_recebido};
    doc.navegadores = {grdDocumento_recebido->navigator(
        "dbnDocumento_recebido",
        {u("Inclui uma nova linha de Documento Recebido"), u("Exclui o Documento Recebido selecionado"),
         u("Confirma os dados digitados do Documento Recebido"),
         u("Cancela alteração de dados do Documento Recebido")})};

    // Lays out all three sub-tabs the same way, skipping any widget a sub-tab lacks.
    for (SubAbaFiscal* sub : {&nf, &ing, &doc}) {
        auto* topo = new QHBoxLayout;
        if (sub->cboServico) {
            topo->addWidget(rotulo("Serviço:", sub->aba));
            topo->addWidget(sub->cboServico);
            topo->addWidget(sub->btnDeclararServico);
        }
        topo->addWidget(sub->btnExcluir);
        topo->addStretch();
        topo->addWidget(sub->btnAjuda);
        topo->addWidget(sub->setacima);
        topo->addWidget(sub->setabaixo);
        auto* caract = new QGridLayout(sub->grpCaract);
        caract->setContentsMargins(6, 2, 6, 2);
        caract->setVerticalSpacing(0);
        int pos = 0;
        // Fills a two-column grid in order: pos / 2 is the row and pos % 2 the column. The invoice
        // sub-tab's four controls land at (0,0), (0,1), (1,0) and (1,1); the documents sub-tab's
        // single box lands at (0,0).
        for (QWidget* w : std::initializer_list<QWidget*>{sub->chkIN_MOV_DF, sub->chkIN_REG_ESTIM, sub->chkIN_DISP_DOC,
                                                           sub->btnRegimeEspecial})
            if (w) caract->addWidget(w, pos / 2, pos % 2), ++pos;
        // The sub-tab's buttons share the last navigator's line, so the totals
        // below have the whole width for their captions and amounts.
        auto* grades = new QHBoxLayout;
        for (size_t i = 0; i < sub->grades.size(); ++i) {
            auto* col = new QVBoxLayout;
            // Only the ticket sub-tab captions its grids, since it has two.
            if (sub == &ing) col->addWidget(rotulo(i == 0 ? "Ingressos Autorizados" : "Ingressos Consumidos", sub->aba, true));
            col->addWidget(sub->grades[i], 1);
            auto* navegacao = new QHBoxLayout;
            navegacao->addWidget(sub->navegadores[i]);
            navegacao->addStretch(1);
            // Only the last grid's line carries the complement and calculate buttons.
            if (i + 1 == sub->grades.size()) {
                if (sub->btnComplemento) navegacao->addWidget(sub->btnComplemento);
                navegacao->addWidget(sub->btnCalcular);
            }
            col->addLayout(navegacao);
            grades->addLayout(col);
        }
        auto* rodape = new QHBoxLayout;
        for (QWidget* t : sub->totais) rodape->addWidget(t);
        rodape->addStretch(1);
        auto* l = new QVBoxLayout(sub->aba);
        l->setContentsMargins(4, 4, 4, 4);
        l->setSpacing(3);
        l->addLayout(topo);
        l->addWidget(sub->grpCaract);
        if (sub == &doc) {
            auto* nota = rotulo("Observação: Inserir o código de recolhimento somente nos casos de retenção do ISS "
                                "previstos na legislação.",
                                doc.aba, true);
            nota->setWordWrap(true);
            l->addWidget(nota);
        }
        l->addLayout(grades, 1);
        l->addLayout(rodape);
    }

    // The tab itself: month line, regime panel, then the sub-tab set taking the spare height.
    auto* mes = new QHBoxLayout;
    mes->addWidget(rotulo("Mês de incidência", this));
    mes->addWidget(cboMesIncidencia);
    mes->addWidget(btnExcluirMesIncidencia);
    mes->addWidget(btnAnaliseMesIncidencia);
    mes->addStretch();
    mes->addWidget(btnDeclararIncidencia);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addLayout(mes);
    layout->addWidget(pnlRegime);
    layout->addWidget(ctrTabDocumentoFiscal, 1);
}

// Normal size: the regime panel visible; enlarged: the sub-tab set covers it.
void DadosFiscais::ampliaSubAbas(bool ampliar) {
    // Hiding the regime panel is what gives the sub-tabs the extra height.
    pnlRegime->setVisible(!ampliar);
    for (SubAbaFiscal* sub : {&nf, &ing, &doc}) {
        sub->setacima->setVisible(!ampliar);
        sub->setabaixo->setVisible(ampliar);
    }
}

void DadosFiscais::ligaEventos() {
    ligaGradeNF();
    connectGuarded(btnDeclararIncidencia, &QPushButton::clicked, this, &DadosFiscais::btnDeclararIncidenciaClick);
    cboMesIncidencia->aoEntrar = [this] { cboMesIncidenciaEnter(); };
    connectGuarded(cboMesIncidencia, &QComboBox::activated, this, [this] { cboMesIncidenciaChange(); });
    // atualizando_ is set while the code itself moves the current sub-tab, so that move is not
    // handled a second time here.
    connectGuarded(ctrTabDocumentoFiscal, &QTabWidget::currentChanged, this, [this] {
        if (!atualizando_) ctrTabDocumentoFiscalChange();
    });
    nf.cboServico->aoEntrar = [this] { ComboServicoEnter(nf); };
    ing.cboServico->aoEntrar = [this] { ComboServicoEnter(ing); };
    connectGuarded(nf.cboServico, &QComboBox::activated, this, [this] { cboServicoDeclaradoChange(); });
    connectGuarded(ing.cboServico, &QComboBox::activated, this, [this] { cboServicoDeclaradoIngressoChange(); });
    connectGuarded(nf.btnDeclararServico, &QPushButton::clicked, this, [this] { ButtonDeclararServicoClick(nf); });
    connectGuarded(ing.btnDeclararServico, &QPushButton::clicked, this, [this] { ButtonDeclararServicoClick(ing); });
    for (SubAbaFiscal* sub : {&nf, &ing, &doc}) {
        // The pointer captured is to a member of this widget, so it stays valid for as long as the
        // connection.
        connectGuarded(sub->chkIN_MOV_DF, &QCheckBox::clicked, this, [this, sub](bool on) { marcaSemMovimento(*sub, on); });
        // Only the invoice and ticket sub-tabs have these two boxes.
        if (sub->chkIN_REG_ESTIM) {
            connectGuarded(sub->chkIN_REG_ESTIM, &QCheckBox::clicked, this, [this](bool on) {
                // With no service row, the click stores nothing.
                Cursor& df = s_.dtm->tblDado_Fiscal;
                if (!df.active() || df.isEmpty()) return;
                MarcaIndicadorDoServico(*s_.dtm, s_.session.prompter(), "IN_REG_ESTIM", on, mesMostrado());
                // Ticking the box is followed by a modal message; unticking is not.
                if (on) j_.frmMensagem2->exec();
            });
            connectGuarded(sub->chkIN_DISP_DOC, &QCheckBox::clicked, this, [this](bool on) {
                Cursor& df = s_.dtm->tblDado_Fiscal;
                if (!df.active() || df.isEmpty()) return;
                MarcaIndicadorDoServico(*s_.dtm, s_.session.prompter(), "IN_DISP_DOC", on, mesMostrado());
                if (mostraDica)
                    mostraDica(u("Indica que o declarante está dispensado da emissão de documentos fiscais para o "
                                 "serviço ") +
                               qs(df.asString("NR_SERV")) + u(" nesta incidência"));
                if (on) j_.frmMensagem3->exec();
            });
        }
    }
    // Each radio passes its own code.
    for (auto& [codigo, b] : opcoesTP_REG_DS)
        connectGuarded(b, &QRadioButton::clicked, this, [this, regime = codigo] { rdbTP_REG_DSClick(regime); });
    // The percentage, typed or chosen from the list, is taken when the box is
    // left. (The combo's own `activated` also comes when the focus merely
    // goes to another window with a list item typed, so it is no exit.)
    new SaidaDaEntrada(cboPC_RED_ISS, [this] { cboPC_RED_ISSExit(); });
    connectGuarded(nf.btnExcluir, &QPushButton::clicked, this, &DadosFiscais::btnExcluirServicoDeclaradoClick);
    connectGuarded(ing.btnExcluir, &QPushButton::clicked, this, &DadosFiscais::btnExcluirServicoIngressoClick);
    connectGuarded(doc.btnExcluir, &QPushButton::clicked, this, &DadosFiscais::btnExcluirServicoDoctosClick);
    connectGuarded(btnExcluirMesIncidencia, &QPushButton::clicked, this, &DadosFiscais::btnExcluirMesIncidenciaClick);
    LigaAjuda(btnAjudaDadosFiscais, this, 1001);
    ligaBotoesDoMes();
}

// The invoice grid talks to the status bar and the "Complemento" button; its
// view tells when the button applies and when the totals go back to zero.
void DadosFiscais::ligaGradeNF() {
    // The grid reaches the status bar only when the owner has set mostraDica.
    grdNF_emitida->mostraDica = [this](const QString& t) {
        if (mostraDica) mostraDica(t);
    };
    grdNF_emitida->habilitaComplemento = [this](bool on) { nf.btnComplemento->setEnabled(on); };
    // The "..." of "Valor de Deduções" opens the deductions of the invoice.
    grdNF_emitida->onEllipsis = [this](const std::string& campo) {
        if (campo == "VL_TOT_DED") MostraDeducoes(s_, window());
    };
    // The session can toggle the same button from elsewhere, through this callback.
    s_.session.onInvoiceComplementApplies = [this](bool on) { nf.btnComplemento->setEnabled(on); };
    // A sub-tab's totals belong to the rows its view showed; the documents
    // grid's column help follows the current document.
    const auto zeraAoFechar = [this](Cursor& visao, SubAbaFiscal& sub) {
        return visao.subscribe([this, &sub](Cursor&, const CursorNotice& n) {
            if (n.event == CursorEvent::Closed) mostraTotais(sub, TotaisDocumentos{});
        });
    };
    vigias_.push_back(zeraAoFechar(s_.dtm->tblNF_emitida, nf));
    // For tickets, it is the consumed-ticket view whose closing resets the totals.
    vigias_.push_back(zeraAoFechar(s_.dtm->tblIngressoConsumido, ing));
    vigias_.push_back(zeraAoFechar(s_.dtm->tblDocumento_recebido, doc));
    // The column help is refreshed whenever the current document may have changed: a move, an open
    // or a change of the data.
    vigias_.push_back(s_.dtm->tblDocumento_recebido.subscribe([this](Cursor&, const CursorNotice& n) {
        if (n.event == CursorEvent::Scrolled || n.event == CursorEvent::Opened ||
            n.event == CursorEvent::DataSetChanged)
            grdDocumento_recebido->AtualizaColunaDocumento();
    }));
    grdDocumento_recebido->mostraDica = [this](const QString& t) {
        if (mostraDica) mostraDica(t);
    };
    // The "..." of "Cód. de Recolhimento" picks the document's collection code.
    grdDocumento_recebido->onEllipsis = [this](const std::string& campo) {
        if (campo == "NR_SERV_DOC") j_.frmDeclararServicos->escolhe("D");
    };
    // The totals are added with the database-wait cursor.
    connectGuarded(doc.btnCalcular, &QPushButton::clicked, this, [this] {
        AvisaCalculoDocumentosRecebidos(s_.session.prompter());
        // The wait cursor lasts until the lambda returns.
        CursorDeEspera espera;
        s_.dtm->tblDocumento_recebido.checkBrowseMode();
        mostraTotais(doc, TotaisDocumentosRecebidos(*s_.dtm));
    });
    connectGuarded(ing.btnCalcular, &QPushButton::clicked, this, [this] {
        CursorDeEspera espera;
        s_.dtm->tblIngressoConsumido.checkBrowseMode();
        mostraTotais(ing, TotaisIngressos(*s_.dtm));
    });
    connectGuarded(nf.btnCalcular, &QPushButton::clicked, this, [this] {
        CursorDeEspera espera;
        s_.dtm->tblNF_emitida.checkBrowseMode();
        mostraTotais(nf, TotaisNF(*s_.dtm));
    });
}

// The month shown, in the analysis window (the declarant's key is that of
// the register tab's boxes: the open declarant).
void DadosFiscais::btnAnaliseMesIncidenciaClick() {
    // With no month shown there is nothing to analyse.
    if (!mesAtual()) return;
    Cursor& dec = s_.dtm->tblDeclarante;
    j_.analisaMes(dec.asString("CD_CNPJ_CPF_DEC"), dec.asString("CD_CCM_DEC"), *mesAtual());
}

// Writes the amount boxes, indices 1 and 3 of sub.totais; the captions at 0 and 2 stay as built.
void DadosFiscais::mostraTotais(SubAbaFiscal& sub, const TotaisDocumentos& t) {
    // Cut to cents (TruncaValor's rule).
    auto valor = [](Currency v) { return QString::fromStdString(formatMoney(v, Rounding::TowardZero)); };
    static_cast<QLineEdit*>(sub.totais[1])->setText(valor(t.base));
    static_cast<QLineEdit*>(sub.totais[3])->setText(valor(t.iss));
}

// The buttons that open other windows: the month's analysis, the special
// regime, the invoice's complement and the tickets' exemption.
void DadosFiscais::ligaBotoesDoMes() {
    connectGuarded(btnAnaliseMesIncidencia, &QPushButton::clicked, this, &DadosFiscais::btnAnaliseMesIncidenciaClick);
    // "Regime Especial e Isenções": a confirmed regime changes the rates, so
    // the active sub-tab's service is chosen again.
    connectGuarded(nf.btnRegimeEspecial, &QPushButton::clicked, this, [this] {
        Cursor& df = s_.dtm->tblDado_Fiscal;
        if (!df.active() || df.isEmpty()) return;
        if (j_.frmRegime->mostra(PreparaRegime(*s_.dtm))) refazServicoAtivo();
    });
    connectGuarded(nf.btnComplemento, &QPushButton::clicked, this,
                   [this] { ComplementoDaNota(*s_.dtm, s_.session.prompter()); });
    // The exemption window opens only when PermiteIsencaoDeBilhetes allows it for the current
    // service code and the month of its row.
    connectGuarded(ing.btnRegimeEspecial, &QPushButton::clicked, this, [this] {
        Cursor& df = s_.dtm->tblDado_Fiscal;
        if (!df.active() || df.isEmpty()) return;
        if (PermiteIsencaoDeBilhetes(*s_.dtm, s_.session.prompter(), df.asString("NR_SERV"),
                                     *df.field("DT_MES").asDate()))
            j_.frmIsenBilhetes->mostra();
    });
}


// --- entering the tab and the month --------------------------------------------------

namespace {
// Finds the month row of the open declarant: CNPJ/CPF, CCM and month, the values given in
// entraNaAba.
const std::vector<std::string> kChaveMes = {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"};
}

// TP_DEC "4" or "5" hides the invoice and ticket sub-tabs and forces the documents sub-tab (2);
// only "1", "2" and "3" show the regime panel. With "4", tabs 0 and 1 are hidden, AbaFiscalAtual
// becomes 2 and the sub-tabs stay enlarged.
void DadosFiscais::entraNaAba() {
    const std::string tp = tpDec();
    const bool comNotas = tp != "4" && tp != "5";
    ctrTabDocumentoFiscal->setTabVisible(0, comNotas);
    ctrTabDocumentoFiscal->setTabVisible(1, comNotas);
    if (!comNotas) selection().AbaFiscalAtual = 2;
    const bool regimeVisivel = tp == "1" || tp == "2" || tp == "3";
    ampliaSubAbas(!regimeVisivel);
    // Hiding the reducing arrow too leaves no way back to normal size.
    if (!regimeVisivel)  // it stays enlarged: the regime panel stays covered
        for (SubAbaFiscal* sub : {&nf, &ing, &doc}) sub->setabaixo->hide();

    Cursor& ds = s_.dtm->tblDeclaracao_Servico;
    // The view stays open only when the month row is found: tblDeclaracao_Servico being active
    // means a month row is current, which cboMesIncidenciaChange, ctrTabDocumentoFiscalChange and
    // escolheServico all test.
    ds.open();
    Cursor& dec = s_.dtm->tblDeclarante;
    if (mesAtual() && ds.locate(kChaveMes, {dec.field("CD_CNPJ_CPF_DEC"), dec.field("CD_CCM_DEC"), *mesAtual()})) {
        rdbTP_REG_DS->setEnabled(true);
        habilitaRegimesPorQualificacao();
        rdbTP_REG_DSChange();
        ctrTabDocumentoFiscal->setEnabled(true);
        btnExcluirMesIncidencia->setEnabled(true);
        btnAnaliseMesIncidencia->setEnabled(true);
    } else {
        ds.close();
        semMes();
    }
    // The index is set with the handler held off, then the handler is called once by hand, since
    // currentChanged is not emitted when the index is already the one asked for.
    atualizando_ = true;
    ctrTabDocumentoFiscal->setCurrentIndex(selection().AbaFiscalAtual);
    atualizando_ = false;
    ctrTabDocumentoFiscalChange();
}

// Puts the tab in its no-month state: sub-tabs disabled, percentage zero and hidden, both lists
// empty, no regime checked or enabled.
void DadosFiscais::semMes() {
    ctrTabDocumentoFiscal->setEnabled(false);
    cboPC_RED_ISS->setEditText("0");
    cboPC_RED_ISS->setEnabled(false);
    cboPC_RED_ISS->hide();
    for (QPushButton* b : {btnExcluirMesIncidencia, btnAnaliseMesIncidencia, nf.btnExcluir, nf.btnCalcular,
                           ing.btnExcluir, ing.btnCalcular, doc.btnExcluir, nf.btnRegimeEspecial, nf.btnComplemento})
        b->setEnabled(false);
    cboMesIncidencia->clear();
    nf.cboServico->clear();
    ing.cboServico->clear();
    for (auto& [codigo, b] : opcoesTP_REG_DS) b->setEnabled(false);
    // An empty code matches no button, so every radio ends up unchecked.
    mostraRegime({});
}

// Checks the button of `regime`, or none (no month: no regime to show).
void DadosFiscais::mostraRegime(const std::string& regime) {
    for (auto& [codigo, b] : opcoesTP_REG_DS) {
        // While auto-exclusive, Qt will not uncheck the checked button of a group, so exclusivity
        // is switched off around each change.
        b->setAutoExclusive(false);  // an exclusive group would keep one checked
        b->setChecked(codigo == regime);
        b->setAutoExclusive(true);
    }
}

void DadosFiscais::habilitaRegimesPorQualificacao() {
    // Only the codes RegimesPermitidos returns for the current TP_DEC stay enabled.
    const auto permitidos = RegimesPermitidos(tpDec());
    for (auto& [codigo, b] : opcoesTP_REG_DS) b->setEnabled(permitidos.count(codigo) > 0);
}

// Closes the invoice, both ticket views and the service row, but not the documents view, which its
// callers close themselves where needed.
void DadosFiscais::fechaDocumentos() {
    Tdtm& dtm = *s_.dtm;
    for (Cursor* v : {&dtm.tblNF_emitida, &dtm.tblIngressoChancelado, &dtm.tblIngressoConsumido, &dtm.tblDado_Fiscal})
        v->close();
}

// Whatever the dialog returns, cboMesIncidenciaChange runs afterwards, so after a cancel the tab
// follows whatever month the list then shows.
void DadosFiscais::btnDeclararIncidenciaClick() {
    nf.btnRegimeEspecial->setEnabled(false);
    nf.btnComplemento->setEnabled(false);
    TfrmDeclararIncidencia& dialogo = *j_.frmDeclararIncidencia;
    // Called by the dialog before it confirms.
    dialogo.antesDeConfirmar = [this] { cboMesIncidencia->clear(); };
    if (dialogo.declara()) {
        // The month is current in the month view, with its declared services.
        Cursor& ds = s_.dtm->tblDeclaracao_Servico;
        nf.cboServico->clear();
        ing.cboServico->clear();
        habilitaRegimesPorQualificacao();
        // The month just declared becomes the selected one. No service is chosen in it yet, so
        // both remembered services are cleared.
        selection().MesIncidenciaAtual = ds.field("DT_MES").asDate();
        selection().ServicoNFAtual.clear();
        selection().ServicoINGAtual.clear();
        cboMesIncidencia->clear();
        cboMesIncidencia->addItem(qs(selection().MesIncidenciaAtual->monthText()));
        cboMesIncidencia->setCurrentIndex(0);
    }
    cboMesIncidenciaChange();
}

// Rebuilds the month list from the database each time it is entered. Signals are blocked so the
// rebuild is not taken for a user's choice.
void DadosFiscais::cboMesIncidenciaEnter() {
    if (mostraDica) mostraDica(cboMesIncidencia->toolTip());
    Cursor& dec = s_.dtm->tblDeclarante;
    const auto atual = mesAtual();
    const auto meses = MesesDaLista(*s_.dtm, dec.asString("CD_CNPJ_CPF_DEC"), dec.asString("CD_CCM_DEC"), atual);
    QSignalBlocker b(cboMesIncidencia);
    cboMesIncidencia->clear();
    for (const Date& m : meses) cboMesIncidencia->addItem(qs(m.monthText()));
    // The list selects the current month only when it comes first; otherwise no item is selected.
    // With no months at all the index is -1.
    cboMesIncidencia->setCurrentIndex(!meses.empty() && atual && meses.front() == *atual ? 0 : -1);
}

void DadosFiscais::cboMesIncidenciaChange() {
    // Text that is no month, an empty list included, leaves no month selected.
    selection().MesIncidenciaAtual = Date::fromMonthText(mesMostrado());
    if (ctrTabDeclaracaoChange) ctrTabDeclaracaoChange();  // finds the month row, enables the fiscal area
    const bool temMes = mesAtual().has_value();
    Cursor& ds = s_.dtm->tblDeclaracao_Servico;
    if (temMes && ds.active()) {
        // Everything below is gated by both a parsed month and an open month row, the row the
        // callback above found.
        habilitaRegimesPorQualificacao();
        const std::string tp = tpDec();
        rdbTP_REG_DS->setEnabled(tp == "1" || tp == "2" || tp == "3");
        if (tp == "1" || tp == "2" || tp == "3") rdbTP_REG_DSChange();
    } else {
        rdbTP_REG_DS->setEnabled(false);
    }
    ctrTabDocumentoFiscal->setEnabled(temMes && ds.active());
    nf.btnRegimeEspecial->setEnabled(false);
    nf.btnComplemento->setEnabled(false);
    btnExcluirMesIncidencia->setEnabled(temMes && ds.active());
    btnAnaliseMesIncidencia->setEnabled(temMes && ds.active());
    // The service views are closed here and reopened by the sub-tab change for the new month.
    fechaDocumentos();
    ctrTabDocumentoFiscalChange();
}

// --- the sub-tabs ----------------------------------------------------------------------

void DadosFiscais::ctrTabDocumentoFiscalChange() {
    Tdtm& dtm = *s_.dtm;
    // A sub-tab with an unsaved row cannot be left.
    int manter = dtm.tblNF_emitida.inEdit()                                              ? 0
                 : dtm.tblIngressoChancelado.inEdit() || dtm.tblIngressoConsumido.inEdit() ? 1
                 : dtm.tblDocumento_recebido.inEdit()                                       ? 2
                                                                                            : -1;
    if (manter >= 0) {
        atualizando_ = true;
        ctrTabDocumentoFiscal->setCurrentIndex(manter);
        atualizando_ = false;
        return;
    }
    // The previous sub-tab's views are closed before the new one opens its own.
    fechaDocumentos();
    nf.btnRegimeEspecial->setEnabled(false);
    nf.btnComplemento->setEnabled(false);
    const int aba = ctrTabDocumentoFiscal->currentIndex();
    if (aba == 0 || aba == 1) {
        SubAbaFiscal& sub = aba == 0 ? nf : ing;
        const std::string familia = aba == 0 ? "N" : "I";
        selection().TipoDFAtual = familia;
        const std::string& atual = aba == 0 ? selection().ServicoNFAtual : selection().ServicoINGAtual;
        Cursor& df = dtm.tblDado_Fiscal;
        bool existe = false;
        // The remembered service of this family is looked up only when a month row is open and a
        // service was chosen before.
        if (dtm.tblDeclaracao_Servico.active() && !atual.empty()) {
            df.open();
            existe = df.locate({"TP_DF", "NR_SERV"}, {familia, atual});
        }
        if (existe) {
            // The list is rebuilt with the found service first, then that service is chosen again.
            ComboServicoEnter(sub);
            escolheServico(sub, familia);
        } else {
            // Nothing to restore: no service row, an empty list, and the sub-tab disabled.
            df.close();
            sub.cboServico->clear();
            habilitaServico(sub, false);
        }
    } else {
        abreAbaDocumentos();
    }
    // Remembered even for the documents sub-tab, so the next visit returns to it.
    selection().AbaFiscalAtual = aba;
}

// The documents sub-tab has one service row per month, with code "0". Visiting it with a month
// open creates that row if it is missing; its grids are editable only while IN_MOV_DF is "N".
void DadosFiscais::abreAbaDocumentos() {
    Tdtm& dtm = *s_.dtm;
    selection().TipoDFAtual = "D";
    habilitaGrades(doc, false);
    doc.btnExcluir->setEnabled(false);
    Cursor& ds = dtm.tblDeclaracao_Servico;
    // Without a month row the sub-tab stays disabled.
    if (!mesAtual() || !ds.active() || ds.isEmpty()) return;
    Cursor& df = dtm.tblDado_Fiscal;
    df.open();
    if (df.locate({"TP_DF", "NR_SERV"}, {"D", "0"})) {
        habilitaGrades(doc, df.asString("IN_MOV_DF") == "N");
    } else {
        // A freshly created row has no "no service" flag to read, so the grids are simply enabled.
        DeclaraOutroServico(dtm, "D", "0");
        habilitaGrades(doc, true);
    }
    mostraFlags(doc);
    dtm.tblDocumento_recebido.open();
    // Deleting is offered only when documents exist.
    doc.btnExcluir->setEnabled(!dtm.tblDocumento_recebido.isEmpty());
    grdDocumento_recebido->mostraEstadoDoMes();
}

// Only for the invoice and ticket sub-tabs, whose regime buttons exist. Disabling also locks the
// grids; enabling leaves the grids to the caller, which escolheServico sets from IN_MOV_DF.
void DadosFiscais::habilitaServico(SubAbaFiscal& sub, bool habilitado) {
    sub.btnExcluir->setEnabled(habilitado);
    sub.btnCalcular->setEnabled(habilitado);
    sub.grpCaract->setEnabled(habilitado);
    sub.btnRegimeEspecial->setEnabled(habilitado);
    // "Complemento" follows the current invoice once the service is there.
    if (sub.btnComplemento) {
        if (habilitado) grdNF_emitida->atualizaComplemento();
        else sub.btnComplemento->setEnabled(false);
    }
    if (!habilitado) habilitaGrades(sub, false);
}

void DadosFiscais::habilitaGrades(SubAbaFiscal& sub, bool habilitadas) {
    for (QWidget* g : sub.grades) g->setEnabled(habilitadas);
    for (QWidget* n : sub.navegadores) n->setEnabled(habilitadas);
}

// --- the service lists -------------------------------------------------------------------

void DadosFiscais::ComboServicoEnter(SubAbaFiscal& sub) {
    Tdtm& dtm = *s_.dtm;
    const std::string familia = &sub == &nf ? "N" : "I";
    if (mostraDica) mostraDica(sub.cboServico->toolTip());
    // A pending row that cannot be stored is reported; the list is filled all the same.
    guarded(s_.session.prompter(), [&] {
        dtm.tblDeclaracao_Servico.checkBrowseMode();
        dtm.tblDado_Fiscal.checkBrowseMode();
    });
    QSignalBlocker b(sub.cboServico);
    sub.cboServico->clear();
    Cursor& df = dtm.tblDado_Fiscal;
    std::string atual;
    if (df.active() && !df.isEmpty() && df.asString("TP_DF") == familia) {
        atual = df.asString("NR_SERV");
        sub.cboServico->addItem(qs(atual));
    }
    Cursor& ds = dtm.tblDeclaracao_Servico;
    // Without a month row only the current code, if any, is listed.
    if (!ds.active() || ds.isEmpty()) return;
    Query& q = dtm.qryServicoDeclarado;
    // Closed before new parameters are set and again after reading, so the query is never left
    // open.
    q.close();
    q.setParam("p_cd_cnpj_cpf_dec", ds.field("CD_CNPJ_CPF_DEC"));
    q.setParam("p_cd_ccm_dec", ds.field("CD_CCM_DEC"));
    q.setParam("p_dt_mes", ds.field("DT_MES"));
    q.setParam("p_tp_df", familia);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const std::string codigo = q.field("nr_serv").asString();
        if (codigo != atual) sub.cboServico->addItem(qs(codigo));
    }
    q.close();
    sub.cboServico->setCurrentIndex(atual.empty() ? -1 : 0);
}

void DadosFiscais::cboServicoDeclaradoChange() { escolheServico(nf, "N"); }

void DadosFiscais::cboServicoDeclaradoIngressoChange() { escolheServico(ing, "I"); }

// Makes the chosen code's declared service current and sets the sub-tab up
// for it: its flags, its ISS columns under the month's regime, its notice.
void DadosFiscais::escolheServico(SubAbaFiscal& sub, const std::string& familia) {
    Tdtm& dtm = *s_.dtm;
    const std::string codigo = ss(sub.cboServico->currentText());
    Cursor& df = dtm.tblDado_Fiscal;
    bool existe = false;
    if (!codigo.empty() && dtm.tblDeclaracao_Servico.active()) {
        df.open();
        existe = df.locate({"TP_DF", "NR_SERV"}, {familia, codigo});
    }
    if (!existe) {
        habilitaServico(sub, false);
        return;
    }
    // The service row has moved, so its views are closed and opened again before the grids are set
    // up.
    if (familia == "N") {
        dtm.tblNF_emitida.close();
        dtm.tblNF_emitida.open();
        selection().ServicoNFAtual = codigo;
        grdNF_emitida->mostraEstadoDoMes();
    } else {
        for (Cursor* t : {&dtm.tblIngressoChancelado, &dtm.tblIngressoConsumido}) {
            t->close();
            t->open();
        }
        selection().ServicoINGAtual = codigo;
    }
    const std::string regime = dtm.tblDeclaracao_Servico.asString("TP_REG_DS");
    auto periodo = PeriodoDoServico(dtm, codigo, *dtm.tblDeclaracao_Servico.field("DT_MES").asDate());
    if (periodo) {
        // ISS columns hide for service type "A", for type "S" on invoices, and under regime "F".
        // An invoice service of type "S" under regime "N" hides them; a ticket service of type "S"
        // under "N" shows them.
        const bool issOculto = periodo->tpServ == "A" || (familia == "N" && periodo->tpServ == "S");
        mostraColunasISS(sub, !issOculto && regime != "F");
        sub.cboServico->setToolTip(qs(periodo->dcServ));
        mostraAvisoDispensa(periodo->tpServ);
    } else if (familia == "I") {
        mostraColunasISS(sub, regime != "F");
    }
    habilitaServico(sub, true);
    // Grids are editable only while the row says there was movement (IN_MOV_DF "N").
    habilitaGrades(sub, df.asString("IN_MOV_DF") == "N");
    // The status-bar texts of the service's controls name its code.
    sub.btnRegimeEspecial->setToolTip(
        u("Especifique em qual regime especial o declarante se enquadra para o serviço ") + qs(codigo) +
        u(" nesta incidência"));
    sub.chkIN_REG_ESTIM->setToolTip(u("Indica que o declarante se enquadra em regime de estimativa para o serviço ") +
                                    qs(codigo) + u(" nesta incidência"));
    sub.chkIN_DISP_DOC->setToolTip(
        u("Indica que o declarante está dispensado da emissão de documentos fiscais para o serviço ") + qs(codigo) +
        u(" nesta incidência"));
    // Only the ticket sub-tab's movement box gets a hint naming the code.
    if (familia == "I")
        sub.chkIN_MOV_DF->setToolTip(u("Indica que não houve movimento para o serviço ") + qs(codigo) +
                                     u(" nesta incidência"));
    // Last, so the boxes show the flags of the row just located.
    mostraFlags(sub);
}

// A deleted service leaves nothing of it on its sub-tab: its flags are
// unticked and the hints name no code.
void DadosFiscais::esqueceServico(SubAbaFiscal& sub) {
    // Called after the service row is closed, so every box comes out unticked.
    mostraFlags(sub);  // no declared service is current: every box unticked
    sub.cboServico->setToolTip(u(kDicaListaServicos));
    for (QWidget* w : std::initializer_list<QWidget*>{sub.btnRegimeEspecial, sub.chkIN_REG_ESTIM, sub.chkIN_DISP_DOC})
        w->setToolTip(QString());
    // Matches escolheServico, where only the ticket movement box gets a hint.
    if (&sub == &ing) sub.chkIN_MOV_DF->setToolTip(QString());
    if (mostraDica) mostraDica(QString());
}

// The totals and the calculate button follow the ISS columns, so no tax total shows without them.
void DadosFiscais::mostraColunasISS(SubAbaFiscal& sub, bool visiveis) {
    if (&sub == &nf) grdNF_emitida->mostraColunasISS(visiveis);
    if (&sub == &ing) MostraColunasISSIngresso(*grdIngressoConsumido, visiveis);
    for (QWidget* t : sub.totais) t->setVisible(visiveis);
    sub.btnCalcular->setVisible(visiveis);
}

void DadosFiscais::mostraAvisoDispensa(const std::string& tpServ) {
    // Shown for service types "A" and "D", unless the session's ExibeMensagem1 is "N".
    if ((tpServ == "A" || tpServ == "D") && s_.session.ExibeMensagem1 != "N") j_.frmMensagem1->mostraComOpcao();
}

// With no row, or none open, every box comes out unticked; a box is ticked only by "S".
void DadosFiscais::mostraFlags(SubAbaFiscal& sub) {
    Cursor& df = s_.dtm->tblDado_Fiscal;
    const bool temLinha = df.active() && !df.isEmpty();
    sub.chkIN_MOV_DF->setChecked(temLinha && df.asString("IN_MOV_DF") == "S");
    if (sub.chkIN_REG_ESTIM) sub.chkIN_REG_ESTIM->setChecked(temLinha && df.asString("IN_REG_ESTIM") == "S");
    if (sub.chkIN_DISP_DOC) sub.chkIN_DISP_DOC->setChecked(temLinha && df.asString("IN_DISP_DOC") == "S");
}

// The active sub-tab's list rebuilt and its service chosen again, so that
// the ISS columns and totals follow the regime. Storing the month re-reads
// its declared services, which leaves the first of them current, so the
// service the list shows is found again first.
bool DadosFiscais::refazServicoAtivo() {
    const int aba = ctrTabDocumentoFiscal->currentIndex();
    if (aba != 0 && aba != 1) return false;
    SubAbaFiscal& sub = aba == 0 ? nf : ing;
    const std::string familia = aba == 0 ? "N" : "I";
    const std::string escolhido = ss(sub.cboServico->currentText());
    Cursor& df = s_.dtm->tblDado_Fiscal;
    if (escolhido.empty()) {
        df.close();  // no service was chosen, and none is after the change
    } else if (s_.dtm->tblDeclaracao_Servico.active()) {
        df.open();
        // Locating the listed service again makes it current, so ComboServicoEnter puts it first
        // and escolheServico finds it.
        df.locate({"TP_DF", "NR_SERV"}, {familia, escolhido});
    }
    ComboServicoEnter(sub);
    escolheServico(sub, familia);
    return true;
}

// --- declaring another service ----------------------------------------------------------

void DadosFiscais::ButtonDeclararServicoClick(SubAbaFiscal& sub) {
    // A pending service row that cannot be stored stops here, before anything is closed.
    Tdtm& dtm = *s_.dtm;
    const std::string familia = &sub == &nf ? "N" : "I";
    if (!guarded(s_.session.prompter(), [&] { dtm.tblDado_Fiscal.checkBrowseMode(); })) return;
    // The invoice view is closed before the dialog, the ticket views after it.
    dtm.tblNF_emitida.close();
    const std::string codigo = j_.frmDeclararServicos->escolhe(familia);
    if (familia == "I") {
        dtm.tblIngressoChancelado.close();
        dtm.tblIngressoConsumido.close();
    }
    // Clearing and refilling the list fires no list signal.
    QSignalBlocker b(sub.cboServico);
    sub.cboServico->clear();
    if (codigo.empty()) {
        // Cancelled: no service is chosen.
        dtm.tblDado_Fiscal.close();
        // With the service row closed, neither the invoice nor the ticket sub-tab has a service
        // left, so both are disabled.
        for (SubAbaFiscal* s : {&nf, &ing}) habilitaServico(*s, false);
        return;
    }
    // The new code becomes the only item until the list is next entered.
    sub.cboServico->addItem(qs(codigo));
    sub.cboServico->setCurrentIndex(0);
    escolheServico(sub, familia);
}

// --- flags --------------------------------------------------------------------------------

void DadosFiscais::marcaSemMovimento(SubAbaFiscal& sub, bool marcado) {
    Cursor& df = s_.dtm->tblDado_Fiscal;
    const std::string familia = &sub == &nf ? "N" : &sub == &ing ? "I" : "D";
    if (selection().TipoDFAtual != familia || !df.active() || df.isEmpty()) return;
    const std::string valor =
        MarcaIndicadorDoServico(*s_.dtm, s_.session.prompter(), "IN_MOV_DF", marcado, mesMostrado());
    sub.chkIN_MOV_DF->setChecked(valor == "S");
    habilitaGrades(sub, valor != "S");
}

// --- regime -------------------------------------------------------------------------------

// The regime controls show the month's regime; the rules are EscolheRegime's
// and DefineReducao's.
void DadosFiscais::rdbTP_REG_DSChange() {
    // Shows the month row's regime. Any regime but "M" resets the percentage to 0 and hides it;
    // "M" shows the box only when that regime is enabled for the declarant.
    Cursor& ds = s_.dtm->tblDeclaracao_Servico;
    if (!ds.active() || ds.isEmpty()) return;
    const std::string regime = ds.asString("TP_REG_DS");
    mostraRegime(regime);
    if (regime != "M") {
        cboPC_RED_ISS->setEditText("0");
        cboPC_RED_ISS->setEnabled(false);
        cboPC_RED_ISS->hide();
        return;
    }
    if (opcoesTP_REG_DS["M"]->isEnabled()) {
        cboPC_RED_ISS->setEnabled(true);
        cboPC_RED_ISS->show();
    }
    // A row still in edit means a regime was just chosen and its percentage is awaited, so the
    // focus goes to the box.
    if (ds.inEdit()) {
        // The percentage of a regime just chosen is awaited.
        cboPC_RED_ISS->setEditText(qs(formatDecimal(ds.asDouble("PC_RED_ISS"))));
        cboPC_RED_ISS->setFocus();
    } else {
        cboPC_RED_ISS->setEditText(qs(formatDecimal(ds.asDouble("PC_RED_ISS"))));
    }
}

// guarded tells whether EscolheRegime went through, and EscolheRegime tells whether a percentage
// is still awaited. The radios are redrawn either way, so a click not accepted shows the stored
// regime again.
void DadosFiscais::rdbTP_REG_DSClick(const std::string& regime) {
    Cursor& ds = s_.dtm->tblDeclaracao_Servico;
    if (!ds.active() || ds.isEmpty()) return;
    Prompter& prompter = s_.session.prompter();
    bool aguardaPercentual = false;
    const bool aceito =
        guarded(prompter, [&] { aguardaPercentual = EscolheRegime(*s_.dtm, prompter, tpDec(), regime); });
    rdbTP_REG_DSChange();
    // A stored regime: the ISS columns of the active sub-tab follow it.
    if (aceito && !aguardaPercentual) refazServicoAtivo();
}

// One exit, one message: an exit that comes while this one's message is
// shown is the same exit. Accepted or refused, the box then shows the
// percentage the month holds.
void DadosFiscais::cboPC_RED_ISSExit() {
    // Ignored while an exit is being handled, while the box is hidden, or with no month row.
    Cursor& ds = s_.dtm->tblDeclaracao_Servico;
    if (saindoDaReducao_ || cboPC_RED_ISS->isHidden() || !ds.active() || ds.isEmpty()) return;
    // The flag is reset on every return from here.
    QScopedValueRollback<bool> saindo(saindoDaReducao_, true);
    Prompter& prompter = s_.session.prompter();
    bool gravou = false;
    const std::string texto = ss(cboPC_RED_ISS->currentText());
    // guarded tells whether the text was accepted, DefineReducao whether something was stored.
    const bool aceito = guarded(prompter, [&] { gravou = DefineReducao(*s_.dtm, prompter, texto); });
    mostraReducao();
    if (!aceito) {
        // The focus stays until the percentage is accepted. The window is made
        // active again too: the focus given to an inactive window (the message
        // box has just closed) would not reach the box, nor would its next exit.
        window()->activateWindow();
        cboPC_RED_ISS->setFocus();
        return;
    }
    // Only a stored percentage changes the rates the service's columns depend on.
    if (gravou) refazServicoAtivo();
}

// Shows the percentage the month row holds, whatever was typed.
void DadosFiscais::mostraReducao() {
    Cursor& ds = s_.dtm->tblDeclaracao_Servico;
    cboPC_RED_ISS->setEditText(qs(formatDecimal(ds.asDouble("PC_RED_ISS"))));
}

// --- deletion -------------------------------------------------------------------------------

bool DadosFiscais::excluiServico(SubAbaFiscal& sub, const std::string& familia, const std::string& pergunta,
                                 std::string& guimu) {
    Tdtm& dtm = *s_.dtm;
    Cursor& df = dtm.tblDado_Fiscal;
    if (!df.active() || df.isEmpty()) return false;
    if (!s_.session.prompter().questionDefaultNo(pergunta, "ATENÇÃO")) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Read before any pending edit is cancelled.
    const std::string codigo = df.asString("NR_SERV");
    if (guimu == codigo) guimu.clear();
    if (df.inEdit()) df.cancel();
    const bool ok = ExcluiDadoFiscal(*s_.dtmClone, s_.session.prompter(), *j_.frmExclusao,
                                     df.asString("CD_CNPJ_CPF_DEC"), df.asString("CD_CCM_DEC"), familia, codigo,
                                     *df.field("DT_MES").asDate());
    if (ok && familia != "D") {
        fechaDocumentos();
        df.close();
        sub.cboServico->clear();
        esqueceServico(sub);
        habilitaServico(sub, false);
        sub.cboServico->setFocus();
    }
    // The wait cursor set above is restored whether or not the deletion succeeded.
    QApplication::restoreOverrideCursor();
    // The documents sub-tab has no list, so its button is left to the caller.
    if (sub.cboServico) sub.btnExcluir->setEnabled(!sub.cboServico->currentText().isEmpty());
    return ok;
}

void DadosFiscais::btnExcluirServicoDeclaradoClick() {
    // The question names the code and month as the user sees them.
    excluiServico(nf, "N", PerguntaExclusaoServicoNF(ss(nf.cboServico->currentText()), mesMostrado()),
                  selection().ServicoNFGUIMU);
}

void DadosFiscais::btnExcluirServicoIngressoClick() {
    excluiServico(ing, "I", PerguntaExclusaoServicoIngresso(ss(ing.cboServico->currentText()), mesMostrado()),
                  selection().ServicoINGGUIMU);
}

void DadosFiscais::btnExcluirServicoDoctosClick() {
    Tdtm& dtm = *s_.dtm;
    Cursor& df = dtm.tblDado_Fiscal;
    // Works on the month's documents row, code "0"; with no such row nothing is asked.
    if (!df.active() || !df.locate({"TP_DF", "NR_SERV"}, {"D", "0"})) return;
    // Documents keep no remembered code, so a local string stands in for guimu.
    std::string semGuimu;
    dtm.tblDocumento_recebido.close();
    if (excluiServico(doc, "D", PerguntaExclusaoDocumentos(mesMostrado()), semGuimu)) {
        df.close();
        // abreAbaDocumentos finds no row and declares a new one.
        ctrTabDocumentoFiscalChange();  // recreates the month's documents row
        doc.btnExcluir->setEnabled(false);
    }
}

// Needs a parsed month and an open month row. Pending edits of the service row and the month row
// are cancelled before deleting through s_.dtmClone. On success every view is closed and the tab
// goes to its no-month state.
void DadosFiscais::btnExcluirMesIncidenciaClick() {
    Tdtm& dtm = *s_.dtm;
    Cursor& ds = dtm.tblDeclaracao_Servico;
    auto mes = Date::fromMonthText(mesMostrado());
    if (!mes || !ds.active()) return;
    Prompter& prompter = s_.session.prompter();
    if (!prompter.questionDefaultNo(PerguntaExclusaoIncidencia(mesMostrado(), tpDec()))) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (dtm.tblDado_Fiscal.inEdit()) dtm.tblDado_Fiscal.cancel();
    if (ds.inEdit()) ds.cancel();
    const std::string cnpj = dtm.tblDeclarante.asString("CD_CNPJ_CPF_DEC"), ccm = dtm.tblDeclarante.asString("CD_CCM_DEC");
    const bool ok = ExcluiIncidencia(*s_.dtmClone, prompter, *j_.frmExclusao, cnpj, ccm, *mes);
    if (ok) {
        fechaDocumentos();
        dtm.tblDocumento_recebido.close();
        ds.close();
        semMes();
        selection().MesIncidenciaAtual.reset();
        rdbTP_REG_DS->setEnabled(false);
        cboMesIncidencia->setFocus();
    }
    QApplication::restoreOverrideCursor();
    // The progress window closes and the message shows only after the normal cursor is back.
    if (ok) {
        j_.frmExclusao->finish();
        prompter.information("Incidência excluída!");
    }
}

}  // namespace zim
