/*
 * Holds the import window and its CCM picker. "Selecionar Arquivo" leads to importa. importa sets
 * an OpcoesDeImportacao whose callbacks write into the report box, pick a CCM through
 * TfrmSelecionaCcmImportacao, ask questions through the session's prompter and move the progress
 * bar. It then runs ImportaArquivoTexto once per chosen file. The cancel flag cancelar_ is shared
 * by reference with ProgressoDaJanela, so "Cancelar", Escape and the progress object all see the
 * same value. "Imprimir" turns whatever the report box holds into a one-column report preview.
 */
#include "interchange/ui/import_window.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <filesystem>

#include "app/startup.h"
#include "base/errors.h"
#include "base/progress.h"
#include "base/prompter.h"
#include "interchange/text_import.h"
#include "reports/report.h"
#include "reports/ui/report_preview.h"
#include "store/dtm.h"
#include "widgets/guard.h"
#include "widgets/help.h"
#include "widgets/qt_prompter.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {

struct TextosDoTipo {
    const char* titulo;
    const char* tituloDialogo;
};

// Titles for the window and the file dialog; Deducao, and any value the switch does not list, gets
// the deduction texts.
TextosDoTipo textos(TipoDeLinha tipo) {
    switch (tipo) {
        case TipoDeLinha::NotaEmitida:
            return {"Importação de Notas Fiscais Emitidas", "Selecione o arquivo para importação de Notas Fiscais"};
        case TipoDeLinha::Bilhete:
            return {"Importação de Bilhetes de Diversão Pública", "Selecione o arquivo para importação de Bilhetes"};
        case TipoDeLinha::DocumentoRecebido:
            return {"Importação de Documentos relativos a Serviços Tomados",
                    "Selecione o arquivo para importação de Documentos relativos a Serviços Tomados"};
        case TipoDeLinha::Deducao: break;
    }
    return {"Importação de Deduções", "Selecione o arquivo para importação de Deduções"};
}

// The bar moves with the bytes read; the window keeps answering, and
// "Cancelar" is heard between lines.
class ProgressoDaJanela : public Progress {
public:
    // `cancelar` is held by reference, so it must outlive this object; importa passes the window's
    // own member.
    ProgressoDaJanela(QProgressBar* barra, const bool& cancelar) : barra_(barra), cancelar_(cancelar) {}
    void start(const std::string&, int maximo) override {
        barra_->setRange(0, maximo);
        barra_->setValue(0);
    }
    void setPosition(int posicao) override {
        barra_->setValue(posicao);
        // Handles pending events for at most 20 ms on each move. This is what lets a click on
        // "Cancelar" set the flag while the import keeps the thread.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Reads the flag live; whether a line in progress stops is up to the caller that polls it.
    bool cancelled() override { return cancelar_; }

private:
    QProgressBar* barra_;
    const bool& cancelar_;
};

}  // namespace

// Built once by the import window and reused for every file that needs a CCM choice.
TfrmSelecionaCcmImportacao::TfrmSelecionaCcmImportacao(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSelecionaCcmImportacao");
    setWindowTitle(u("CCM diferente"));
    auto* texto = new QLabel(
        u("Existe mais de um declarante cadastrado com o mesmo CNPJ/CPF indicado no arquivo que está sendo "
          "importado. Selecione o CCM do declarante para o qual o arquivo será importado e em seguida clique em "
          "\"Importar\"."),
        this);
    texto->setWordWrap(true);
    cboCCMImportacao = new QComboBox(this);
    cboCCMImportacao->setObjectName("cboCCMImportacao");
    // "Importar" is the default button, so Enter accepts the current combo entry.
    btnImportar = botao("btnImportar", "Importar", this);
    btnImportar->setDefault(true);
    btnCancela = botao("btnCancela", "Cancela", this);
    connectGuarded(btnImportar, &QPushButton::clicked, this, &QDialog::accept);
    connectGuarded(btnCancela, &QPushButton::clicked, this, &QDialog::reject);
    auto* linha = new QHBoxLayout;
    linha->addWidget(rotulo("CCM", this));
    linha->addWidget(cboCCMImportacao, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnImportar);
    botoes->addWidget(btnCancela);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(texto);
    layout->addLayout(linha);
    layout->addLayout(botoes);
    setMinimumWidth(420);
}

// The list is rebuilt on every call, so a previous file's CCMs never linger. Accepting with an
// empty list returns an empty string, not nullopt.
std::optional<std::string> TfrmSelecionaCcmImportacao::escolhe(const std::vector<std::string>& ccms) {
    cboCCMImportacao->clear();
    for (const std::string& c : ccms) cboCCMImportacao->addItem(qs(c));
    cboCCMImportacao->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    return ss(cboCCMImportacao->currentText());
}

// The window's title is set again by mostra for each kind.
TfrmImportacao::TfrmImportacao(Sistema& sistema, QWidget* parent) : QDialog(parent), s_(sistema) {
    setObjectName("frmImportacao");
    setWindowTitle(u("Importação de Notas Fiscais"));
    montaTela();
    // Parented to this window, so Qt deletes it with the window.
    frmSelecionaCcmImportacao = new TfrmSelecionaCcmImportacao(this);
}

void TfrmImportacao::montaTela() {
    redtImportacao = new QPlainTextEdit(this);
    redtImportacao->setObjectName("redtImportacao");
    redtImportacao->setReadOnly(true);
    redtImportacao->setMinimumSize(640, 320);
    // A report of a whole file stays small in memory; a runaway one is capped.
    redtImportacao->setMaximumBlockCount(200000);
    staImportacao = new QLabel(this);
    staImportacao->setObjectName("staImportacao");
    prgImportacao = new QProgressBar(this);
    prgImportacao->setObjectName("prgImportacao");
    btnSelecionaArquivo = botao("btnSelecionaArquivo", "Selecionar Arquivo", this);
    btnSelecionaArquivo->setDefault(true);
    btnCancelar = botao("btnCancelar", "Cancelar", this, "Interrompe a importação: nada do arquivo é gravado");
    // Enabled only while importa runs.
    btnCancelar->setEnabled(false);
    btnImprimeImportacao = botao("btnImprimeImportacao", "Imprimir", this);
    btnCancelaImportacao = botao("btnCancelaImportacao", "Fechar", this);
    BitBtn1 = botao("BitBtn1", "Ajuda", this);

    auto* status = new QHBoxLayout;
    status->addWidget(staImportacao, 1);
    status->addWidget(prgImportacao, 1);
    status->addWidget(BitBtn1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton* b : {btnSelecionaArquivo, btnCancelar, btnImprimeImportacao, btnCancelaImportacao})
        botoes->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(redtImportacao, 1);
    layout->addLayout(botoes);
    layout->addLayout(status);

    connectGuarded(btnSelecionaArquivo, &QPushButton::clicked, this, &TfrmImportacao::btnSelecionaArquivoClick);
    // Only raises the flag; importa and the progress object act on it.
    connectGuarded(btnCancelar, &QPushButton::clicked, this, [this] { cancelar_ = true; });
    connectGuarded(btnImprimeImportacao, &QPushButton::clicked, this, &TfrmImportacao::btnImprimeImportacaoClick);
    connectGuarded(btnCancelaImportacao, &QPushButton::clicked, this, &QDialog::accept);
    // Ties the help button to a help context by its number.
    LigaAjuda(BitBtn1, this, 1013);
}

// Resets the report, status text and bar for the kind, then blocks until the window is closed.
void TfrmImportacao::mostra(TipoDeLinha tipo) {
    tipo_ = tipo;
    setWindowTitle(u(textos(tipo).titulo));
    staImportacao->setText(u("Clique em Selecionar arquivo"));
    redtImportacao->clear();
    prgImportacao->setValue(0);
    btnSelecionaArquivo->setFocus();
    exec();
}

// Each selection starts a fresh report, even when the file dialog is then cancelled.
void TfrmImportacao::btnSelecionaArquivoClick() {
    Prompter& prompter = s_.session.prompter();
    redtImportacao->clear();
    prgImportacao->setValue(0);
    const auto arquivos =
        prompter.chooseFilesToOpen(textos(tipo_).tituloDialogo, "Arquivos texto|*.txt|Arquivos ASCII|*.asc", true);
    if (!arquivos || arquivos->empty()) return;
    std::error_code ec;
    // Only the first chosen file is checked for existence; a filesystem error counts as not found.
    if (!std::filesystem::exists(arquivos->front(), ec)) {
        prompter.error("Arquivo não encontrado: " + arquivos->front(), "ATENÇÃO");
        return;
    }
    importa(*arquivos);
}

// The other buttons are disabled so that clicks handled during processEvents cannot start a second
// import or close the window mid-file.
void TfrmImportacao::importa(const std::vector<std::string>& arquivos) {
    Prompter& prompter = s_.session.prompter();
    importando_ = true;
    cancelar_ = false;
    for (QPushButton* b : {btnSelecionaArquivo, btnImprimeImportacao, btnCancelaImportacao}) b->setEnabled(false);
    btnCancelar->setEnabled(true);
    // Its destructor restores the buttons and clears importando_ however importa ends, including
    // by an exception.
    struct AoSair {
        TfrmImportacao* j;
        ~AoSair() {
            j->importando_ = false;
            j->btnCancelar->setEnabled(false);
            for (QPushButton* b : {j->btnSelecionaArquivo, j->btnImprimeImportacao, j->btnCancelaImportacao})
                b->setEnabled(true);
            j->btnSelecionaArquivo->setFocus();
        }
    } aoSair{this};

    ProgressoDaJanela progresso(prgImportacao, cancelar_);
    OpcoesDeImportacao o;
    o.tipo = tipo_;
    // Every message is appended and the box scrolled to its end, so the latest line stays visible.
    o.escreve = [this](const std::string& texto) {
        redtImportacao->appendPlainText(textoTela(texto));
        redtImportacao->verticalScrollBar()->setValue(redtImportacao->verticalScrollBar()->maximum());
    };
    // Ignores the first argument and offers only the listed CCMs; nullopt comes back when the
    // picker is cancelled.
    o.escolheCcm = [this](const std::string&, const std::vector<std::string>& ccms) {
        return frmSelecionaCcmImportacao->escolhe(ccms);
    };
    o.pergunta = [&prompter](const std::string& texto) { return prompter.question(texto); };
    // A pointer to a local: valid only for the file loop below.
    o.progresso = &progresso;
    for (const std::string& arquivo : arquivos) {
        // Cancelling skips the remaining files. Within a file, the progress object's cancelled()
        // carries the flag.
        if (cancelar_) break;
        try {
            ImportaArquivoTexto(s_.dtm->DBZIM, arquivo, o);
        } catch (...) {
            prompter.error("Ocorreu um erro na importação do arquivo: " + textOfCurrentException(), "ATENÇÃO");
        }
    }
    prgImportacao->setValue(0);
}

void TfrmImportacao::btnImprimeImportacaoClick() {
    Relatorio r;
    r.titulo = "Análise da importação";
    r.emitidoEm = MomentoDaEmissao();
    GrupoRelatorio g;
    g.colunas = {ColunaRelatorio{"Relatório da importação"}};
    // One report row per line of the box, split on '\n'.
    for (const QString& linha : redtImportacao->toPlainText().split('\n')) g.linhas.push_back({{ss(linha)}});
    r.grupos.push_back(std::move(g));
    VisualizaRelatorio(r, this);
}

// Any reject during an import, Escape included, only requests the stop; the dialog stays open
// until importa returns.
void TfrmImportacao::reject() {
    // Escape while importing asks to stop instead.
    if (importando_) {
        cancelar_ = true;
        return;
    }
    QDialog::reject();
}

}  // namespace zim
