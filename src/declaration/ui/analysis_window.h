#pragma once
// TfrmAnaliseDeclaracao ("Análise da Declaração"): the result lines of the
// month analysis, growing while it runs, then the verdict with "Gerar",
// "Cancela" and "Imprimir". It stays on top and has no close box: it closes
// only by "Gerar" or "Cancela". While the analysis runs, "Cancela" stops it.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"
#include "declaration/analysis.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zim {

class TdtmClone;

// The declarant and month of an analysis, for its printed heading.
struct MesAnalisado {
    std::string cnpjCpf, ccm;
    Date mes;
};

class TfrmAnaliseDeclaracao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAnaliseDeclaracao(QWidget* parent);

    // "Imprimir": the lines shown, under the heading of the month analysed
    // (the program hands them to the report layer).
    std::function<void(const MesAnalisado&, const std::vector<std::string>& linhas)> imprime;

    QPlainTextEdit* redtAnaliseDeclaracao;
    QProgressBar* prgAnalise;
    QPushButton* btnGerarDeclaracao;
    QPushButton* btnCancelaDeclarante;
    QPushButton* btnImprimeAnalise;
    QPushButton* btnAjuda;

    void limpa();
    // Adds a line of the analysis; a "\r" in it breaks the line.
    void escreve(const std::string& linha);
    // Runs `analise` with the window shown and its text growing (the window
    // is modal to the application meanwhile, so only "Cancela" answers),
    // then shows the verdict as the mode asks and waits for the answer.
    // Returns RespostaAnalise. `progresso` (the generation window's bar)
    // hears the positions of a generation as well.
    using Execucao = std::function<std::optional<VereditoAnalise>(EstadoAnalise&, Progress&)>;
    std::string executa(const MesAnalisado& mes, EstadoAnalise& estado, const Execucao& analise,
                        Progress* progresso = nullptr);
    bool emAndamento() const { return correndo_; }

    void reject() override;  // Esc does not close it

private:
    void gerarClick();
    void cancelaClick();
    void imprimeClick();
    void mostraVeredito(VereditoAnalise veredito);

    EstadoAnalise* estado_ = nullptr;
    MesAnalisado mes_;
    bool correndo_ = false;
    bool interromper_ = false;
    int linhas_ = 0;  // lines written since the text was cleared
    friend class ProgressoDaJanela;
};

// The analysis of a generation in the window: runs AnalisaDeclaracao on the
// second module (placed on the declarant and month by the caller) with
// `estado`'s counters as the generation's own checks left them and
// ModoGeracao set, shows the lines and the verdict, and returns the answer:
// "gerar", "cancelar", or empty when the month had nothing to report (the
// window is then not shown and the generation goes on).
std::string MostraAnalise(TfrmAnaliseDeclaracao& janela, TdtmClone& clone, const Date& mes, EstadoAnalise& estado,
                          Progress* progressoGeracao = nullptr);

// "Analisar Incidência" of the fiscal tab: the month of the declarant in the
// window, in the main window's mode. Nothing happens when the declarant is
// not in the store.
void AnalisaIncidenciaNaJanela(TfrmAnaliseDeclaracao& janela, TdtmClone& clone, const std::string& cnpjCpf,
                               const std::string& ccm, const Date& mes);

}  // namespace zim
