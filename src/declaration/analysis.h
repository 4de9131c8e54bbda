#pragma once
// The analysis of a month before its declaration file is written, and on
// request from the main window: every declared service of the month with its
// documents is checked, each problem becomes a numbered error or warning,
// a few derived values are corrected on the way, and a verdict says whether
// the file can be generated. Errors block the generation; warnings do not.
#include <functional>
#include <optional>
#include <string>

#include "base/date.h"

namespace zim {

class TdtmClone;
class Progress;

// The counters, mode and answer the analysis shares with the generation's
// own checks, and where its lines go as soon as they are found.
struct EstadoAnalise {
    int QtdErros = 0;
    int QtdAvisos = 0;
    bool ModoGeracao = false;     // true when the analysis runs for a generation
    std::string RespostaAnalise;  // "gerar", "cancelar" or empty
    // Each line of the analysis text as the window shows it, told as soon as
    // it is found; a result is followed by an empty line ("").
    std::function<void(const std::string&)> escreve;
    // Set when the user stopped the analysis (Progress::cancelled() between
    // two documents): RespostaAnalise is then "cancelar", no verdict line is
    // written and the corrections stored until then are kept.
    bool Interrompida = false;

    // A result: the counter goes up and "Erro : {n}" or "Aviso : {n}"
    // followed by `texto` (which begins with " - ") is written, then an
    // empty line.
    void erro(const std::string& texto);
    void aviso(const std::string& texto);
    // A line as it stands (the generation's regime checks write "Erro: {n}").
    void linha(const std::string& texto);
};

enum class VereditoAnalise {
    SemResultados,  // no error and no warning
    ComAvisos,      // warnings only: the file can be generated
    ComErros,       // the file cannot be generated
};

// Analyses the month `mes` (its first day) of the declarant on which the
// second data module's tblDeclarante and tblDeclaracao_Servico stand, adding
// to `estado`'s counters, and writes the verdict lines of its mode. During a
// generation (`estado.ModoGeracao`) the progress goes to 2 after the
// registered services, 3 and 4 while each declared service is walked, 5
// after the walk and 6 after the numbering check. Showing the window and
// reading its answer belong to the caller.
//
// The month is read in blocks of rows, so its size does not change the
// memory the analysis takes. Corrections are written through the second
// module's connection, in batches of its own unless the caller holds a
// transaction; the module's document views are read again afterwards.
// A cancelled analysis returns the verdict of what it found so far, without
// its lines, and leaves RespostaAnalise at "cancelar".
VereditoAnalise AnalisaDeclaracao(TdtmClone& clone, const Date& mes, EstadoAnalise& estado,
                                  Progress* progresso = nullptr);

// The analysis asked for from the main window ("Analisar Incidência") and by
// `zim-cli analisar`: an empty CCM stands for "0"; the second module is
// placed on the declarant and the month (nothing happens, and nullopt comes
// back, when the declarant is not in the store); when the month has its
// declaration row `limpaTexto` clears the caller's text; the line
// "Analisando incidência...\r\r" is written, the counters and the mode
// cleared, and the month analysed.
std::optional<VereditoAnalise> AnalisaIncidencia(TdtmClone& clone, const std::string& cnpjCpf, std::string ccm,
                                                 const Date& mes, EstadoAnalise& estado, Progress* progresso,
                                                 const std::function<void()>& limpaTexto = {});

}  // namespace zim
