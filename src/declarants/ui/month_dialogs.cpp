/*
 * Two modal dialogs that work on the shared data module: one reads a month and year and asks
 * DeclaraNovoMes to open that month, the other lists services filtered by code and returns the
 * code the user confirms. Each is driven by one entry call (declara, escolhe) that resets its
 * state, blocks in exec() and then returns what the button handler left in declarado_ or
 * escolhido_. In TfrmDeclararServicos the mode passed to escolhe decides what carrega lists,
 * whether the description pane shows and what confirming writes. Modes "N" and "I" declare another
 * service, and any other mode writes the code into the current received document.
 */
#include "declarants/ui/month_dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/prompter.h"
#include "app/startup.h"
#include "declarants/ui/service_grid.h"
#include "widgets/ui_helpers.h"
#include "widgets/guard.h"

namespace zim {

namespace {
// A title bar with no system buttons: CustomizeWindowHint with only WindowTitleHint leaves the
// dialogs closable only through their own buttons or Escape.
constexpr Qt::WindowFlags kSemIcones = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

// --- Nova Incidência ---------------------------------------------------------------

TfrmDeclararIncidencia::TfrmDeclararIncidencia(Sistema& sistema, QWidget* parent)
    : QDialog(parent, kSemIcones), s_(sistema) {
    setObjectName("frmDeclararIncidencia");
    setWindowTitle(u("Nova Incidência"));
    setModal(true);
    mskDT_MES = new QLineEdit(this);
    mskDT_MES->setObjectName("mskDT_MES");
    // The slash and the blank placeholders are part of text(), so the checks below count only what
    // digitosDe extracts instead of the text's length.
    mskDT_MES->setInputMask("00/0000;_");
    btnConfirmaMes = new QPushButton(u("Confirma"), this);
    btnConfirmaMes->setObjectName("btnConfirmaMes");
    btnConfirmaMes->setDefault(true);
    btnCancelaMes = new QPushButton(u("Cancela"), this);
    btnCancelaMes->setObjectName("btnCancelaMes");

    auto* linha = new QHBoxLayout;
    linha->addWidget(rotulo("Mês e Ano de incidência: ", this));
    linha->addWidget(mskDT_MES);
    linha->addWidget(rotulo("(mm/aaaa)", this));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnConfirmaMes);
    botoes->addWidget(btnCancelaMes);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(linha);
    layout->addLayout(botoes);

    // "Confirma" is usable exactly when six digits are typed, and then takes the focus.
    connectGuarded(mskDT_MES, &QLineEdit::textChanged, this, [this] {
        // For example "03/20__" yields five digits and keeps Confirma disabled; the sixth digit
        // enables it and moves the focus there, so Enter confirms.
        const bool completo = digitosDe(mskDT_MES->text()).size() == 6;
        btnConfirmaMes->setEnabled(completo);
        if (completo) btnConfirmaMes->setFocus();
    });
    connectGuarded(btnConfirmaMes, &QPushButton::clicked, this, &TfrmDeclararIncidencia::btnConfirmaMesClick);
    connectGuarded(btnCancelaMes, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog object is reused, so each call starts from an empty field with Confirma off; the
// explicit disable also covers a field whose clear() changed nothing and so emitted no
// textChanged.
bool TfrmDeclararIncidencia::declara() {
    declarado_ = false;
    mskDT_MES->clear();
    btnConfirmaMes->setEnabled(false);
    mskDT_MES->setFocus();
    // declarado_ turns true only on the Criado path, so cancelling or closing returns false.
    exec();
    return declarado_;
}

void TfrmDeclararIncidencia::btnConfirmaMesClick() {
    // Runs on every press, before the month is checked, so the main window's list is emptied even
    // when the date then proves invalid or already declared.
    if (antesDeConfirmar) antesDeConfirmar();
    switch (DeclaraNovoMes(*s_.dtm, s_.session.prompter(), digitosDe(mskDT_MES->text()))) {
    // An invalid date keeps the typed text for correction and the dialog stays open.
    case ResultadoNovoMes::DataInvalida: mskDT_MES->setFocus(); return;
    case ResultadoNovoMes::JaDeclarado:
        // Clearing fires textChanged, which disables Confirma again until six new digits are
        // typed.
        mskDT_MES->clear();
        mskDT_MES->setFocus();
        return;
    case ResultadoNovoMes::Criado:
        declarado_ = true;
        accept();
        return;
    }
}

// --- Selecione código ----------------------------------------------------------------

TfrmDeclararServicos::TfrmDeclararServicos(Sistema& sistema, QWidget* parent)
    : QDialog(parent, kSemIcones), s_(sistema) {
    setObjectName("frmDeclararServicos");
    setWindowTitle(u("Selecione código"));
    setModal(true);
    edtFiltrarCodigo = new QLineEdit(this);
    edtFiltrarCodigo->setObjectName("edtFiltrarCodigo");
    edtFiltrarCodigo->setMaxLength(5);
    // The pattern accepts the empty string, so the filter can be erased back to "list all".
    edtFiltrarCodigo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), this));
    grdServicos = criaGradeServicos(this);
    lblRecolhimento = rotulo("O código de recolhimento selecionado acima corresponde à prestação dos seguintes "
                             "serviços (descrições vigentes a partir de março/2004):",
                             this);
    lblRecolhimento->setWordWrap(true);
    memDescricao = new QPlainTextEdit(this);
    memDescricao->setObjectName("memDescricao");
    memDescricao->setReadOnly(true);
    btnConfirmaServico = new QPushButton(u("OK"), this);
    btnConfirmaServico->setObjectName("btnConfirmaServico");
    btnConfirmaServico->setDefault(true);
    btnCancelaServico = new QPushButton(u("Cancela"), this);
    btnCancelaServico->setObjectName("btnCancelaServico");

    auto* filtro = new QHBoxLayout;
    filtro->addWidget(rotulo("Filtrar por código: ", this));
    filtro->addWidget(edtFiltrarCodigo);
    filtro->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnConfirmaServico);
    botoes->addWidget(btnCancelaServico);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filtro);
    layout->addWidget(grdServicos, 1);
    layout->addWidget(lblRecolhimento);
    layout->addWidget(memDescricao);
    layout->addLayout(botoes);

    // Every keystroke reloads the grid; emptying the filter also empties the description pane.
    connectGuarded(edtFiltrarCodigo, &QLineEdit::textChanged, this, [this] {
        carrega();
        if (edtFiltrarCodigo->text().trimmed().isEmpty()) memDescricao->clear();
    });
    connectGuarded(grdServicos, &QTableWidget::itemSelectionChanged, this, &TfrmDeclararServicos::mostraDescricao);
    connectGuarded(btnConfirmaServico, &QPushButton::clicked, this, &TfrmDeclararServicos::btnConfirmaServicoClick);
    // Clearing the filter before reject triggers one more reload, leaving the grid unfiltered for
    // the next escolhe.
    connectGuarded(btnCancelaServico, &QPushButton::clicked, this, [this] {
        edtFiltrarCodigo->clear();
        reject();
    });
}

// modo_ is stored first because carrega and mostraDescricao read it; escolhido_ stays empty unless
// a confirmation succeeds.
std::string TfrmDeclararServicos::escolhe(const std::string& modo) {
    modo_ = modo;
    escolhido_.clear();
    const bool recolhimento = modo == "D";
    lblRecolhimento->setVisible(recolhimento);
    memDescricao->setVisible(recolhimento);
    resize(796, recolhimento ? 567 : 440);
    {
        // Blocking the filter's signals keeps clear() from reloading the grid with a stale state;
        // carrega runs once, explicitly, right after.
        QSignalBlocker b(edtFiltrarCodigo);
        edtFiltrarCodigo->clear();
    }
    memDescricao->clear();
    carrega();
    edtFiltrarCodigo->setFocus();
    exec();
    return escolhido_;
}

// The first code listed is the one chosen until another is: Enter in the
// filter takes it.
void TfrmDeclararServicos::carrega() {
    // Dropping all rows also clears the selection, so mostraDescricao runs and empties the pane
    // before the new list arrives.
    grdServicos->setRowCount(0);
    for (const ServicoOferecido& s : ServicosOferecidos(*s_.dtm, modo_, ss(edtFiltrarCodigo->text().trimmed())))
        adicionaServico(grdServicos, s.nrServ, s.dcServ, s.dtFimServ);
    grdServicos->resizeRowsToContents();
    if (grdServicos->rowCount() > 0) grdServicos->selectRow(0);
}

std::string TfrmDeclararServicos::codigoSelecionado() const {
    // The grid allows a single selection, so at most one row comes back; with none the code is
    // empty.
    const auto linhas = grdServicos->selectionModel()->selectedRows();
    if (linhas.isEmpty()) return {};
    return ss(grdServicos->item(linhas.first().row(), 0)->text());
}

// Mode "D": the services that the selected collection code stands for.
void TfrmDeclararServicos::mostraDescricao() {
    if (modo_ != "D") return;
    memDescricao->clear();
    const std::string codigo = codigoSelecionado();
    // The descriptions depend on the month of the current Declaracao_Servico row; without a code
    // or a date the pane stays empty.
    auto mes = s_.dtm->tblDeclaracao_Servico.field("DT_MES").asDate();
    if (codigo.empty() || !mes) return;
    QString texto;
    for (const std::string& d : ServicosDoRecolhimento(*s_.dtm, codigo, *mes))
        texto.prepend(" - " + qs(d) + "\n");  // every new line goes on top
    memDescricao->setPlainText(texto);
}

// Nothing selected: a warning, and the dialog stays open.
void TfrmDeclararServicos::btnConfirmaServicoClick() {
    const std::string codigo = codigoSelecionado();
    if (codigo.empty()) {
        s_.session.prompter().warning("Nenhum código foi selecionado", "ATENÇÃO");
        memDescricao->clear();
        return;
    }
    if (modo_ == "N" || modo_ == "I") {
        // When guarded reports that the declaration failed, the dialog stays open and escolhido_
        // stays empty.
        if (!guarded(s_.session.prompter(), [&] { DeclaraOutroServico(*s_.dtm, modo_, codigo); })) return;
    } else {
        Cursor& docs = s_.dtm->tblDocumento_recebido;
        // The code is written only when the document cursor is open and has a current row or is
        // being edited; otherwise it is only returned.
        if (docs.active() && (docs.inEdit() || !docs.isEmpty())) {
            if (!docs.inEdit()) docs.edit();
            docs.set("NR_SERV_DOC", codigo);
        }
    }
    s_.dtm->tblDado_Fiscal.checkBrowseMode();
    escolhido_ = codigo;
    // The filter is cleared while signals are live, so the grid is reloaded unfiltered before
    // accept closes the dialog.
    edtFiltrarCodigo->clear();
    accept();
}

}  // namespace zim
