#pragma once
// The generation of a month's declaration file: the checks of the person
// responsible, the regime and the declarant, the analysis, the user's answer,
// the folder, and the file written whole before the month is marked as
// generated. The window and zim-cli supply the conversation through
// `PassosGeracao`; the work is the same for both.
#include <functional>
#include <optional>
#include <string>

#include "base/date.h"
#include "declaration/analysis.h"

namespace zim {

class Prompter;
class Progress;
class TdtmClone;

inline constexpr const char* MensagemDeclaracaoJaEnviada =
    "Declaração já enviada!\rCaso deseje reenviá-la, habilite o campo \"Retificação\" e em seguida gere o arquivo.";

// What the month list finds for a month of the declarant (declarant and
// month rows of the second data module positioned on them).
struct MesDaGeracao {
    bool declarado = false;   // the month has its declaration row
    bool jaEnviado = false;   // transmitted and not marked as a correction
};

// Positions the second module's declarant and month rows on the declarant
// and month, and, when the month has no person responsible yet, puts the
// row in edit with the responsible data of the month before.
MesDaGeracao PosicionaMesGeracao(TdtmClone& clone, const std::string& cnpjCpf, const std::string& ccm,
                                 const Date& mes);

struct PassosGeracao {
    explicit PassosGeracao(Prompter& p) : prompter(p) {}
    Prompter& prompter;
    Progress* progresso = nullptr;  // 0 to 12
    // Each line of the analysis text, as the window shows it.
    std::function<void(const std::string&)> escreve;
    // The regional-settings check; shows its own message when it fails.
    std::function<bool()> configuracaoRegional;
    // The analysis in its window, the text growing while it runs, then the
    // verdict: "gerar", "cancelar", or empty when the month had nothing to
    // report. When unset, the analysis runs here and `mostraAnalise` is told
    // its verdict when there is one: "gerar" or "cancelar".
    std::function<std::string(EstadoAnalise&, const Date& mes)> analisaEmJanela;
    std::function<std::string(VereditoAnalise, const EstadoAnalise&)> mostraAnalise;
    // The folder of the file; nothing when the user cancels ("vazio").
    std::function<std::optional<std::string>()> escolhePasta;
    // Brings the box of a field forward after its warning (CD_CPF_RESP,
    // CD_CPF_RESP_ANT, CD_CNPJ_CPF_DEC, DT_MES, NM_RESP, CD_RG_RESP, DC_RESP).
    std::function<void(const std::string& campo)> focaCampo;
    // Passed to the writer (test seam: just before the file takes its name).
    std::function<void()> antesDeRenomear;
};

struct ResultadoGeracao {
    bool gerado = false;
    std::string arquivo;  // full path, when generated
    // Why nothing was written: the message that stopped the generation or
    // the first error line of the checks and the analysis.
    std::string motivo;
    int erros = 0, avisos = 0;
};

// "Gerar Arquivo": the generation of the month on which the second module's
// declarant and month rows stand (see PosicionaMesGeracao).
ResultadoGeracao GeraDeclaracao(TdtmClone& clone, PassosGeracao& passos);

// Steps 1 and 2 of the generation, apart for the tests: a responsible CPF
// field zero-padded to 11 digits in the row, then accepted or not.
bool CpfResponsavelValido(TdtmClone& clone, const std::string& campo);
// The regime and declarant checks, their lines written through `estado`.
void VerificaRegime(TdtmClone& clone, EstadoAnalise& estado);
void VerificaDeclarante(TdtmClone& clone, EstadoAnalise& estado);

}  // namespace zim
