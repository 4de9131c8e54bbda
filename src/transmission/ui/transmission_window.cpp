/*
 * Runs the dialog that sends the chosen declarations: it holds the connection settings, lists the
 * files in a log and calls TransmiteDeclaracoes when "Transmitir declarações" is pressed. The
 * settings are loaded into the widgets at construction and written back in done, which accept and
 * reject both reach. During a run, emExecucao locks the connection controls and the exit buttons.
 * The callbacks given to TransmiteDeclaracoes pump the event loop, so clicks still arrive, and a
 * cancel only sets cancelar_, which the run polls through cancelado. While transmitindo_ is set,
 * closing, Escape and the title bar's button become a cancel.
 */
#include "transmission/ui/transmission_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/regional.h"
#include "app/settings.h"
#include "app/startup.h"
#include "base/globals.h"
#include "base/prompter.h"
#include "store/dtm.h"
#include "transmission/transmission.h"
#include "widgets/guard.h"
#include "widgets/help.h"
#include "widgets/ui_helpers.h"

namespace zim {

TfrmTransmitirDeclaracao::TfrmTransmitirDeclaracao(Sistema& sistema, IniFile* configuracao, QWidget* parent)
    : QDialog(parent), s_(sistema), configuracao_(configuracao) {
    setObjectName("frmTransmitirDeclaracao");
    setWindowTitle(u("Transmitindo declarações"));
    montaTela();
    leConfiguracao();
}

void TfrmTransmitirDeclaracao::montaTela() {
    rdbConexaoDireta = new QRadioButton(u("Conexão direta com a Internet (modem, banda larga, etc)"), this);
    rdbConexaoDireta->setObjectName("rdbConexaoDireta");
    rdbConexaoProxy =
        new QRadioButton(u("Conexão através de um servidor proxy (rede local - consulte o administrador da rede)"), this);
    rdbConexaoProxy->setObjectName("rdbConexaoProxy");
    lblProxy = rotulo("Endereço do Servidor Proxy: ", this);
    edtProxy = new QLineEdit(this);
    edtProxy->setObjectName("edtProxy");
    lblPortaProxy = rotulo("Porta: ", this);
    edtPortaProxy = new QLineEdit(this);
    edtPortaProxy->setObjectName("edtPortaProxy");
    // Limited to five characters, the digits of the largest port number.
    edtPortaProxy->setMaxLength(5);
    LarguraDoTexto(edtPortaProxy, QStringLiteral("655350"));
    lblErroPorta = new QLabel(this);
    lblErroPorta->setObjectName("lblErroPorta");
    lblErroPorta->setStyleSheet(QStringLiteral("color: #b00000"));
    lblErroPorta->setWordWrap(true);
    btnDetectar = botao("btnDetectar", "Detectar configurações", this);
    lstTransmitir = new QListWidget(this);
    lstTransmitir->setObjectName("lstTransmitir");
    // Holds the files to send without showing them. The log shows them instead, and
    // btnTransmitirDeclaracaoClick reads them back from here.
    lstTransmitir->hide();
    memTransmissao = new QPlainTextEdit(this);
    memTransmissao->setObjectName("memTransmissao");
    memTransmissao->setReadOnly(true);
    memTransmissao->setLineWrapMode(QPlainTextEdit::NoWrap);
    memTransmissao->setMinimumSize(640, 260);
    btnTransmitirDeclaracao = botao("btnTransmitirDeclaracao", "Transmitir declarações", this);
    btnTransmitirDeclaracao->setDefault(true);
    btnCancelar = botao("btnCancelar", "Cancelar", this, "Interrompe a transmissão depois do envio em andamento");
    // Only emExecucao enables it, and only for the length of a run.
    btnCancelar->setEnabled(false);
    btnVoltar = botao("btnVoltar", "Voltar", this);
    btnFechar = botao("btnFechar", "Fechar", this);
    btnAjuda = botao("btnAjuda", "Ajuda", this);

    auto* conexao = new QGroupBox(u("Conexão"), this);
    auto* gradeConexao = new QGridLayout(conexao);
    gradeConexao->addWidget(rdbConexaoDireta, 0, 0, 1, 5);
    gradeConexao->addWidget(rdbConexaoProxy, 1, 0, 1, 5);
    gradeConexao->addWidget(lblProxy, 2, 0);
    gradeConexao->addWidget(edtProxy, 2, 1);
    gradeConexao->addWidget(lblPortaProxy, 2, 2);
    gradeConexao->addWidget(edtPortaProxy, 2, 3);
    gradeConexao->addWidget(btnDetectar, 2, 4);
    gradeConexao->addWidget(lblErroPorta, 3, 0, 1, 5);
    auto* status = new QGroupBox(u("Status da transmissão"), this);
    (new QVBoxLayout(status))->addWidget(memTransmissao);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnAjuda);
    botoes->addStretch();
    for (QPushButton* b : {btnTransmitirDeclaracao, btnCancelar, btnVoltar, btnFechar}) botoes->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conexao);
    layout->addWidget(status, 1);
    layout->addLayout(botoes);

    connectGuarded(rdbConexaoDireta, &QRadioButton::clicked, this, &TfrmTransmitirDeclaracao::rdbConexaoDiretaClick);
    connectGuarded(rdbConexaoProxy, &QRadioButton::clicked, this, &TfrmTransmitirDeclaracao::rdbConexaoProxyClick);
    connectGuarded(btnDetectar, &QPushButton::clicked, this, &TfrmTransmitirDeclaracao::btnDetectarClick);
    connectGuarded(btnTransmitirDeclaracao, &QPushButton::clicked, this,
                   &TfrmTransmitirDeclaracao::btnTransmitirDeclaracaoClick);
    connectGuarded(btnCancelar, &QPushButton::clicked, this, &TfrmTransmitirDeclaracao::btnCancelarClick);
    connectGuarded(btnVoltar, &QPushButton::clicked, this, &TfrmTransmitirDeclaracao::btnVoltarClick);
    connectGuarded(btnFechar, &QPushButton::clicked, this, &TfrmTransmitirDeclaracao::btnFecharClick);
    // Typing in the port box clears the message left there by the last failed attempt.
    connectGuarded(edtPortaProxy, &QLineEdit::textEdited, this, [this] { lblErroPorta->clear(); });
    LigaAjuda(btnAjuda, this, 1011);
}

void TfrmTransmitirDeclaracao::leConfiguracao() {
    // Without a settings file, the defaults of ConfiguracaoConexao fill the boxes.
    const ConfiguracaoConexao c = configuracao_ ? LeConfiguracaoConexao(*configuracao_) : ConfiguracaoConexao{};
    edtProxy->setText(qs(c.servidorProxy));
    edtPortaProxy->setText(qs(c.porta));
    (c.proxy ? rdbConexaoProxy : rdbConexaoDireta)->setChecked(true);
    habilitaProxy(c.proxy);
}

// Stores the choice, address and port exactly as they stand in the widgets, with no validation,
// and saves the file at once.
void TfrmTransmitirDeclaracao::gravaConfiguracao() {
    if (!configuracao_) return;
    GravaConfiguracaoConexao(*configuracao_,
                             {rdbConexaoProxy->isChecked(), ss(edtProxy->text()), ss(edtPortaProxy->text())});
    configuracao_->save();
}

// Also clears the highlighting of both boxes. The port message is cleared only when switching to
// direct, so it stays visible when the proxy boxes are enabled again.
void TfrmTransmitirDeclaracao::habilitaProxy(bool proxy) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblProxy, edtProxy, lblPortaProxy, edtPortaProxy, btnDetectar})
        w->setEnabled(proxy);
    pintaEntrada(edtProxy, false);
    pintaEntrada(edtPortaProxy, false);
    if (!proxy) lblErroPorta->clear();
}

TfrmTransmitirDeclaracao::Saida TfrmTransmitirDeclaracao::mostra(const std::vector<std::string>& arquivos) {
    lstTransmitir->clear();
    for (const std::string& a : arquivos) lstTransmitir->addItem(qs(a));
    memTransmissao->clear();
    registra("Arquivos selecionados:");
    registra("");
    for (const std::string& a : arquivos) registra(a);
    registra("");
    registra("Clique em \"Transmitir declarações\" para enviar os arquivos");
    registra("");
    // An empty list leaves sending disabled for this showing.
    btnTransmitirDeclaracao->setEnabled(!arquivos.empty());
    btnTransmitirDeclaracao->setFocus();
    // Voltar is the default answer, so Escape or the close button returns Voltar; only
    // btnFecharClick sets Fechar.
    saida_ = Saida::Voltar;
    exec();
    return saida_;
}

void TfrmTransmitirDeclaracao::registra(const std::string& linha) {
    memTransmissao->appendPlainText(qs(linha));
    // Scrolls to the bottom after each line so the newest line stays in view.
    memTransmissao->verticalScrollBar()->setValue(memTransmissao->verticalScrollBar()->maximum());
}

void TfrmTransmitirDeclaracao::rdbConexaoDiretaClick() {
    rdbConexaoDireta->setChecked(true);
    habilitaProxy(false);
}

void TfrmTransmitirDeclaracao::rdbConexaoProxyClick() {
    rdbConexaoProxy->setChecked(true);
    habilitaProxy(true);
}

// Both boxes take whatever DetectaProxyDoSistema returned, even empty values, and the user is told
// when either part is missing.
void TfrmTransmitirDeclaracao::btnDetectarClick() {
    const ProxyDetectado p = DetectaProxyDoSistema();
    edtPortaProxy->setText(qs(p.porta));
    edtProxy->setText(qs(p.servidor));
    lblErroPorta->clear();
    if (p.servidor.empty() || p.porta.empty()) s_.session.prompter().information(MensagemProxyNaoDetectado);
}

// cancelar_ is reset both when a run starts and when it ends, so a cancel pressed during one run
// never stops the next. The proxy boxes follow the proxy choice only while idle.
void TfrmTransmitirDeclaracao::emExecucao(bool sim) {
    transmitindo_ = sim;
    cancelar_ = false;
    btnCancelar->setEnabled(sim);
    for (QWidget* w : std::initializer_list<QWidget*>{btnVoltar, btnFechar, rdbConexaoDireta, rdbConexaoProxy})
        w->setEnabled(!sim);
    habilitaProxy(!sim && rdbConexaoProxy->isChecked());
    if (sim) btnCancelar->setFocus();
}

void TfrmTransmitirDeclaracao::btnTransmitirDeclaracaoClick() {
    Prompter& prompter = s_.session.prompter();
    // Nothing is changed if the regional settings are refused.
    if (!ConfiguracaoRegionalValida(prompter)) return;
    // Stays disabled until mostra runs again or the selection window's habilitaBotoes enables it
    // again.
    btnTransmitirDeclaracao->setEnabled(false);
    ParametrosTransmissao p;
    p.conexao = {rdbConexaoProxy->isChecked(), ss(edtProxy->text()), ss(edtPortaProxy->text())};
    // A bad proxy setting is shown as an error, and also beside the port box when the port is at
    // fault. Focus then goes to the box the error names, and nothing is sent.
    if (const auto falha = ValidaConexao(p.conexao)) {
        if (falha->campo == ErroConexao::Porta) lblErroPorta->setText(qs(falha->mensagem));
        prompter.error(falha->mensagem);
        (falha->campo == ErroConexao::Porta ? edtPortaProxy : edtProxy)->setFocus();
        return;
    }
    // The server address comes from the settings file when there is one, else from the built-in
    // default.
    p.servidor = configuracao_ ? LeEnderecoServidor(*configuracao_) : std::string(EnderecoServidorPadrao);
    p.paginaInicial = DiretorioSistema() + "zim.html";
    std::vector<std::string> arquivos;
    for (int i = 0; i < lstTransmitir->count(); ++i) arquivos.push_back(ss(lstTransmitir->item(i)->text()));

    AcompanhamentoTransmissao a;
    a.registra = [this](const std::string& linha) { registra(linha); };
    // Both callbacks run the event loop for up to 20 ms on each call. This is what lets a click on
    // Cancelar reach btnCancelarClick while a request waits.
    a.aguardando = [] { QApplication::processEvents(QEventLoop::AllEvents, 20); };
    a.cancelado = [this] {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        return cancelar_;
    };
    // Forwards only when the main window has set paginaInicialAtualizada.
    a.paginaAtualizada = [this] {
        if (paginaInicialAtualizada) paginaInicialAtualizada();
    };
    emExecucao(true);
    // The destructor calls emExecucao(false) whether TransmiteDeclaracoes returns or throws, so
    // the window never stays in the sending state after the call.
    struct AoSair {
        TfrmTransmitirDeclaracao* janela;
        ~AoSair() { janela->emExecucao(false); }
    } aoSair{this};
    TransmiteDeclaracoes(s_.dtm->DBZIM, prompter, arquivos, p, a);
}

// Only raises the flag that the cancelado callback returns, so the run stops at its next check.
// Does nothing when no run is under way.
void TfrmTransmitirDeclaracao::btnCancelarClick() {
    if (!transmitindo_) return;
    cancelar_ = true;
    btnCancelar->setEnabled(false);
    registra("Cancelando: a transmissão para depois da requisição em andamento.");
}

void TfrmTransmitirDeclaracao::btnVoltarClick() {
    saida_ = Saida::Voltar;
    accept();
}

void TfrmTransmitirDeclaracao::btnFecharClick() {
    saida_ = Saida::Fechar;
    accept();
}

void TfrmTransmitirDeclaracao::reject() {
    // Escape or the title bar's button while sending asks to stop instead.
    if (transmitindo_) {
        btnCancelarClick();
        return;
    }
    QDialog::reject();
}

// Every way out, whether Voltar, Fechar, Escape or closing the window, ends here. The settings are
// therefore written each time, inside guarded, before the dialog closes.
void TfrmTransmitirDeclaracao::done(int resultado) {
    guarded(s_.session.prompter(), [this] { gravaConfiguracao(); });
    QDialog::done(resultado);
}

// While sending, a close asks for a cancel and is ignored, so the window stays open until the run
// ends.
void TfrmTransmitirDeclaracao::closeEvent(QCloseEvent* e) {
    if (transmitindo_) {
        btnCancelarClick();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace zim
