/*
 * Runs the dialog where the user builds a list of files: declarations to send or protocols to
 * print, depending on the mode given to mostra. Files picked in the file dialog go, with the
 * current list, to ValidaSelecaoTransmissao or ValidaSelecaoImpressao, and the widget is then
 * rebuilt from the list they leave. After every change, habilitaBotoes enables "Remover" and
 * "Continuar", and also the transmission window's send button, only while the list holds
 * something. "Continuar" either previews each protocol in turn or hands the list to the
 * transmission window, whose answer decides whether this dialog closes too.
 */
#include "transmission/ui/selection_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/pending_edits.h"
#include "app/startup.h"
#include "base/prompter.h"
#include "reports/ui/report_preview.h"
#include "store/dtm.h"
#include "transmission/protocol_report.h"
#include "transmission/selection.h"
#include "transmission/ui/transmission_window.h"
#include "widgets/guard.h"
#include "widgets/help.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {

// The texts of each mode.
struct TextosDoModo {
    const char* titulo;
    const char* status;
    const char* rotulo;
    const char* tituloDialogo;
    const char* filtro;
};

// Any mode other than Transmissao gets the printing texts. Both tables are function-local statics,
// so the returned reference stays valid for the whole program.
const TextosDoModo& textos(TfrmSeleciona_Arquivos::Modo modo) {
    static const TextosDoModo transmissao{
        "Selecione as declarações", "Selecione as declarações e em seguida clique em \"Continuar\"",
        "Declarações selecionadas", "Selecione as declarações a serem transmitidas",
        "Declarações de Serviços (*.zim) ; (*.zim_retificacao)|*.zim;*.zim_retificacao"};
    static const TextosDoModo impressao{
        "Selecione os protocolos", "Selecione os protocolos e em seguida clique em \"Continuar\"",
        "Protocolos selecionados", "Selecione o protocolo a ser impresso",
        "Protocolo de Declarações de Serviços(*.zim_protocolo);(*.zim_retificacao_protocolo|*.zim_protocolo;"
        "*.zim_retificacao_protocolo"};
    return modo == TfrmSeleciona_Arquivos::Modo::Transmissao ? transmissao : impressao;
}

}  // namespace

// The transmission window is held by reference, and its send button is switched from here,
// including from this constructor. It must therefore already have its widgets built and must
// outlive this dialog.
TfrmSeleciona_Arquivos::TfrmSeleciona_Arquivos(Sistema& sistema, TfrmTransmitirDeclaracao& transmissao,
                                               QWidget* parent)
    : QDialog(parent), s_(sistema), transmissao_(transmissao) {
    setObjectName("frmSeleciona_Arquivos");
    montaTela();
    habilitaBotoes();
}

void TfrmSeleciona_Arquivos::montaTela() {
    staSelecao = new QLabel(this);
    staSelecao->setObjectName("staSelecao");
    lblArquivos = rotulo("", this, true);
    lstArquivosTransmitir = new QListWidget(this);
    lstArquivosTransmitir->setObjectName("lstArquivosTransmitir");
    lstArquivosTransmitir->setMinimumSize(560, 220);
    btnSelecDeclaracao = botao("btnSelecDeclaracao", "Selecionar arquivos", this);
    btnSelecDeclaracao->setDefault(true);
    btnExcluirArquivos = botao("btnExcluirArquivos", "Remover arquivos", this);
    btnContinuar = botao("btnContinuar", "Continuar", this);
    btnFechar = botao("btnFechar", "Fechar", this);
    btnAjuda = botao("btnAjuda", "Ajuda", this);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnAjuda);
    botoes->addStretch();
    for (QPushButton* b : {btnSelecDeclaracao, btnExcluirArquivos, btnContinuar, btnFechar}) botoes->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblArquivos);
    layout->addWidget(lstArquivosTransmitir, 1);
    layout->addLayout(botoes);
    layout->addWidget(staSelecao);

    connectGuarded(btnSelecDeclaracao, &QPushButton::clicked, this, &TfrmSeleciona_Arquivos::btnSelecDeclaracaoClick);
    connectGuarded(btnExcluirArquivos, &QPushButton::clicked, this, &TfrmSeleciona_Arquivos::btnExcluirArquivosClick);
    connectGuarded(btnContinuar, &QPushButton::clicked, this, &TfrmSeleciona_Arquivos::btnContinuarClick);
    connectGuarded(btnFechar, &QPushButton::clicked, this, &TfrmSeleciona_Arquivos::btnFecharClick);
    LigaAjuda(btnAjuda, this, 1011);
}

// The list is cleared on every showing, so a new mode never starts with the files chosen in the
// last one; exec blocks until accept.
void TfrmSeleciona_Arquivos::mostra(Modo modo) {
    modo_ = modo;
    const TextosDoModo& t = textos(modo);
    lstArquivosTransmitir->clear();
    setWindowTitle(u(t.titulo));
    staSelecao->setText(u(t.status));
    lblArquivos->setText(u(t.rotulo));
    // Runs after the list is cleared, so both this dialog's buttons and the transmission window's
    // send button start disabled.
    habilitaBotoes();
    btnSelecDeclaracao->setFocus();  // Enter chooses files, whatever was pressed last time
    exec();
}

// The widget's items are the only record of the selection; the list is read back from their texts
// in display order.
std::vector<std::string> TfrmSeleciona_Arquivos::arquivos() const {
    std::vector<std::string> lista;
    for (int i = 0; i < lstArquivosTransmitir->count(); ++i) lista.push_back(ss(lstArquivosTransmitir->item(i)->text()));
    return lista;
}

void TfrmSeleciona_Arquivos::mostraLista(const std::vector<std::string>& lista) {
    lstArquivosTransmitir->clear();
    for (const std::string& a : lista) lstArquivosTransmitir->addItem(qs(a));
    habilitaBotoes();
}

void TfrmSeleciona_Arquivos::habilitaBotoes() {
    const bool temArquivos = lstArquivosTransmitir->count() > 0;
    btnExcluirArquivos->setEnabled(temArquivos);
    btnContinuar->setEnabled(temArquivos);
    transmissao_.btnTransmitirDeclaracao->setEnabled(temArquivos);
}

void TfrmSeleciona_Arquivos::btnSelecDeclaracaoClick() {
    Prompter& prompter = s_.session.prompter();
    // In printing mode nothing is chosen while AlteracoesPendentes reports pending edits on the
    // data module.
    if (modo_ == Modo::Impressao && AlteracoesPendentes(*s_.dtm)) return;
    const TextosDoModo& t = textos(modo_);
    const auto escolhidos = prompter.chooseFilesToOpen(t.tituloDialogo, t.filtro, true);
    // A cancelled file dialog leaves the list as it was.
    if (!escolhidos) {
        habilitaBotoes();
        return;
    }
    // The validators receive the current list so new files can be checked against it. The widget
    // is rebuilt from whatever they leave in it, not from escolhidos.
    std::vector<std::string> lista = arquivos();
    if (modo_ == Modo::Transmissao)
        ValidaSelecaoTransmissao(s_.dtm->DBZIM, prompter, *escolhidos, lista);
    else
        ValidaSelecaoImpressao(prompter, *escolhidos, lista);
    mostraLista(lista);
}

void TfrmSeleciona_Arquivos::btnExcluirArquivosClick() {
    const int linha = lstArquivosTransmitir->currentRow();
    // Only the current row is removed, and only when it is actually selected, so a current row
    // left over after the selection was cleared is kept. takeItem hands ownership back to the
    // caller, hence the delete.
    if (linha >= 0 && lstArquivosTransmitir->currentItem() && lstArquivosTransmitir->currentItem()->isSelected())
        delete lstArquivosTransmitir->takeItem(linha);
    habilitaBotoes();
}

void TfrmSeleciona_Arquivos::btnContinuarClick() {
    if (modo_ == Modo::Impressao) {
        imprimeProtocolos();
        return;
    }
    // The transmission window runs modally. Its Fechar answer closes this dialog as well; Voltar
    // keeps this dialog open with its list.
    const auto saida = transmissao_.mostra(arquivos());
    if (saida == TfrmTransmitirDeclaracao::Saida::Fechar) accept();
    else habilitaBotoes();
}

// Each protocol gets its own report and preview, one after the other. The wait cursor covers only
// the building of a report and is gone before its preview opens.
void TfrmSeleciona_Arquivos::imprimeProtocolos() {
    for (const std::string& protocolo : arquivos()) {
        std::optional<Relatorio> relatorio;
        {
            CursorDeEspera espera;
            relatorio = RelatorioDeProtocolos({protocolo});
        }
        VisualizaRelatorio(*relatorio, this);
    }
}

void TfrmSeleciona_Arquivos::btnFecharClick() { accept(); }

}  // namespace zim
