/*
 * Runs a month analysis in a dialog that fills with its lines as they come and then waits for the
 * user's answer. executa points the shared EstadoAnalise's writer at escreve, runs the analysis
 * with a ProgressoDaJanela that repaints and handles input about every 50 ms, then puts the writer
 * back and either hides the window or shows the verdict modally. "Cancela" only raises
 * interromper_ while correndo_ is set, and the analysis sees it through cancelled(). The answer
 * travels in estado.RespostaAnalise, which the buttons write only while estado_ points at the
 * running state.
 */
#include "declaration/ui/analysis_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "base/progress.h"
#include "store/dtm.h"
#include "widgets/guard.h"
#include "widgets/help.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {
constexpr int kAjudaAnalise = 1011;
// How often the window answers the user and repaints while the analysis runs.
constexpr int kIntervaloEventosMs = 50;
}  // namespace

// What the analysis asks while it runs: between documents the window
// repaints and lets "Cancela" be pressed; a generation's bar follows too.
class ProgressoDaJanela : public Progress {
public:
    ProgressoDaJanela(TfrmAnaliseDeclaracao& janela, Progress* geracao) : janela_(janela), geracao_(geracao) {
        relogio_.start();
    }
    void setPosition(int posicao) override {
        // executa leaves the bar busy with range 0..0, so the first position turns it into a 0..6
        // bar.
        janela_.prgAnalise->setRange(0, 6);
        janela_.prgAnalise->setValue(posicao);
        if (geracao_) geracao_->setPosition(posicao);
        atende();
    }
    // The first question answers the user at once: a "Cancela" pressed as
    // the analysis starts is heard before any document is checked.
    bool cancelled() override {
        // Throttled: repaints and input are handled at most once per kIntervaloEventosMs, except
        // on the very first call.
        if (primeira_ || relogio_.elapsed() >= kIntervaloEventosMs) atende();
        // Stops if either the window's "Cancela" or the generation window asked for it.
        return janela_.interromper_ || (geracao_ && geracao_->cancelled());
    }

private:
    void atende() {
        primeira_ = false;
        relogio_.restart();
        QApplication::processEvents();
    }
    TfrmAnaliseDeclaracao& janela_;
    Progress* geracao_;
    QElapsedTimer relogio_;
    bool primeira_ = true;
};

TfrmAnaliseDeclaracao::TfrmAnaliseDeclaracao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmAnaliseDeclaracao");
    setWindowTitle(u("Análise da Declaração"));
    redtAnaliseDeclaracao = new QPlainTextEdit(this);
    redtAnaliseDeclaracao->setObjectName("redtAnaliseDeclaracao");
    redtAnaliseDeclaracao->setReadOnly(true);
    redtAnaliseDeclaracao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    prgAnalise = new QProgressBar(this);
    prgAnalise->setObjectName("prgAnalise");
    prgAnalise->hide();
    auto botao = [this](const char* nome, const char* texto) {
        auto* b = new QPushButton(u(texto), this);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        return b;
    };
    btnGerarDeclaracao = botao("btnGerarDeclaracao", "Gerar");
    btnCancelaDeclarante = botao("btnCancelaDeclarante", "Cancela");
    btnImprimeAnalise = botao("btnImprimeAnalise", "Imprimir");
    btnAjuda = botao("btnAjuda", "Ajuda");
    // Stretches on both sides keep the shown buttons centred when "Gerar" hides.
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton* b : {btnGerarDeclaracao, btnCancelaDeclarante, btnImprimeAnalise, btnAjuda}) botoes->addWidget(b);
    botoes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(redtAnaliseDeclaracao);
    layout->addWidget(prgAnalise);
    layout->addLayout(botoes);
    resize(640, 480);
    connectGuarded(btnGerarDeclaracao, &QPushButton::clicked, this, &TfrmAnaliseDeclaracao::gerarClick);
    connectGuarded(btnCancelaDeclarante, &QPushButton::clicked, this, &TfrmAnaliseDeclaracao::cancelaClick);
    connectGuarded(btnImprimeAnalise, &QPushButton::clicked, this, &TfrmAnaliseDeclaracao::imprimeClick);
    LigaAjuda(btnAjuda, this, kAjudaAnalise);
}

void TfrmAnaliseDeclaracao::limpa() {
    redtAnaliseDeclaracao->clear();
    linhas_ = 0;
}

// Each line is a block of its own, an empty first line included (appending
// to an empty text area would take it as the area's own empty block).
void TfrmAnaliseDeclaracao::escreve(const std::string& linha) {
    QString texto = qs(linha);
    texto.replace('\r', '\n');
    QTextCursor fim(redtAnaliseDeclaracao->document());
    fim.movePosition(QTextCursor::End);
    // The first line goes into the empty block a cleared area already has; every later line, an
    // empty one included, opens a block after it, because linhas_ is then above zero.
    if (linhas_ > 0 || !redtAnaliseDeclaracao->document()->isEmpty()) fim.insertBlock();
    fim.insertText(texto);
    ++linhas_;
    QScrollBar* barra = redtAnaliseDeclaracao->verticalScrollBar();
    // Scrolling to the maximum keeps the newest line in view while the analysis writes.
    barra->setValue(barra->maximum());
}

void TfrmAnaliseDeclaracao::reject() {}

void TfrmAnaliseDeclaracao::gerarClick() {
    // estado_ is null outside executa, and then the click only closes the window.
    if (estado_) estado_->RespostaAnalise = "gerar";
    limpa();
    accept();
}

// While the analysis runs, "Cancela" stops it; the answer is then the
// analysis's own "cancelar".
void TfrmAnaliseDeclaracao::cancelaClick() {
    // The analysis is still running inside executa, so the window must not close here; the flag is
    // read by ProgressoDaJanela::cancelled.
    if (correndo_) {
        interromper_ = true;
        return;
    }
    if (estado_) estado_->RespostaAnalise = "cancelar";
    // done() is called directly because reject() is overridden to do nothing.
    done(QDialog::Rejected);
}

void TfrmAnaliseDeclaracao::imprimeClick() {
    // No printer handler was set, so the button does nothing.
    if (!imprime) return;
    std::vector<std::string> linhas;
    for (QTextBlock b = redtAnaliseDeclaracao->document()->begin(); b.isValid(); b = b.next())
        linhas.push_back(ss(b.text()));
    imprime(mes_, linhas);
}

void TfrmAnaliseDeclaracao::mostraVeredito(VereditoAnalise veredito) {
    const bool geracao = estado_->ModoGeracao;
    btnGerarDeclaracao->setVisible(geracao);
    // "Gerar" is offered only in generation mode and stays disabled when the verdict is ComErros.
    btnGerarDeclaracao->setEnabled(geracao && veredito != VereditoAnalise::ComErros);
}

std::string TfrmAnaliseDeclaracao::executa(const MesAnalisado& mes, EstadoAnalise& estado, const Execucao& analise,
                                           Progress* progresso) {
    mes_ = mes;
    estado_ = &estado;
    interromper_ = false;
    // The caller's writer is kept so it can be put back once the window no longer receives the
    // lines.
    auto escreveAntes = estado.escreve;
    estado.escreve = [this](const std::string& l) { escreve(l); };
    btnGerarDeclaracao->hide();
    for (QPushButton* b : {btnImprimeAnalise, btnAjuda}) b->setEnabled(false);
    // Range 0..0 shows a busy bar until the analysis reports a position.
    prgAnalise->setRange(0, 0);
    prgAnalise->show();
    setWindowModality(Qt::ApplicationModal);
    show();
    ProgressoDaJanela andamento(*this, progresso);
    correndo_ = true;
    std::optional<VereditoAnalise> veredito;
    // veredito stays empty if guarded reports that the analysis did not finish, or if the analysis
    // itself returned no verdict.
    const bool terminou = guarded([&] { veredito = analise(estado, andamento); });
    correndo_ = false;
    estado.escreve = escreveAntes;
    prgAnalise->hide();
    for (QPushButton* b : {btnImprimeAnalise, btnAjuda}) b->setEnabled(true);
    std::string resposta;
    // A failed, verdictless or interrupted run closes without asking; interruption always answers
    // "cancelar".
    if (!terminou || !veredito || estado.Interrompida) {
        hide();
        resposta = estado.Interrompida ? "cancelar" : estado.RespostaAnalise;
    } else if (estado.ModoGeracao && *veredito == VereditoAnalise::SemResultados) {
        hide();  // nothing to tell: the generation goes on
        resposta = estado.RespostaAnalise;
    } else {
        mostraVeredito(*veredito);
        exec();
        resposta = estado.RespostaAnalise;
    }
    // Cleared so that no later click writes into an EstadoAnalise that may no longer exist.
    estado_ = nullptr;
    return resposta;
}

std::string MostraAnalise(TfrmAnaliseDeclaracao& janela, TdtmClone& clone, const Date& mes, EstadoAnalise& estado,
                          Progress* progressoGeracao) {
    // Generation mode makes mostraVeredito show "Gerar" and lets a SemResultados verdict pass
    // without showing the window.
    estado.ModoGeracao = true;
    const MesAnalisado analisado{clone.tblDeclarante.asString("CD_CNPJ_CPF_DEC"),
                                 clone.tblDeclarante.asString("CD_CCM_DEC"), mes};
    return janela.executa(
        analisado, estado,
        [&clone, &mes](EstadoAnalise& e, Progress& p) -> std::optional<VereditoAnalise> {
            return AnalisaDeclaracao(clone, mes, e, &p);
        },
        progressoGeracao);
}

void AnalisaIncidenciaNaJanela(TfrmAnaliseDeclaracao& janela, TdtmClone& clone, const std::string& cnpjCpf,
                               const std::string& ccm, const Date& mes) {
    // Without the declarant nothing happens: the window is not even shown.
    clone.tblDeclarante.open();
    // An empty CCM is looked up and analysed as "0".
    if (!clone.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpjCpf, ccm.empty() ? "0" : ccm})) return;
    EstadoAnalise estado;
    janela.executa({cnpjCpf, ccm.empty() ? "0" : ccm, mes}, estado, [&](EstadoAnalise& e, Progress& p) {
        // The window's own limpa is passed along, so the analysis can clear the text it shows.
        return AnalisaIncidencia(clone, cnpjCpf, ccm, mes, e, &p, [&janela] { janela.limpa(); });
    });
}

}  // namespace zim
