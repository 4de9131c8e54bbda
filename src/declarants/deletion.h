#pragma once
// Deletion of a declared service, of a month and of a declarant with all
// they own, on the second data module, in transactions committed in batches.
// Rows are deleted owners last: an invoice goes in the same batch as its
// complements and deductions, a service after its documents, a month after
// its services, a declarant after its months. A deletion stopped part-way
// leaves no orphan, and running it again finishes the job. Rows are deleted
// by set, a batch of owners at a time with what they own; a failure rolls the
// open batch back before its message is shown. A deletion the progress
// cancels stops between two sets, commits what it deleted and returns false
// without a message.
#include <string>

#include "base/date.h"
#include "base/progress.h"

namespace zim {

class TdtmClone;
class Prompter;

// The progress window TfrmExclusao (or any Progress) goes to 4 in a deletion:
// 1 when the month is found, then 2, 3 and 4 for each service.
inline constexpr int kMaximoProgressoExclusao = 4;

inline constexpr int kLinhasPorLoteExclusao = 100;

// The questions of the fiscal tab's four "Excluir" buttons; `mes` as the
// month list shows it (mm/yyyy).
std::string PerguntaExclusaoServicoNF(const std::string& codigo, const std::string& mes);
std::string PerguntaExclusaoServicoIngresso(const std::string& codigo, const std::string& mes);
std::string PerguntaExclusaoDocumentos(const std::string& mes);
std::string PerguntaExclusaoIncidencia(const std::string& mes, const std::string& tpDec);

// The two questions before a declarant and all its data are deleted.
inline constexpr const char* PerguntaExclusaoDeclarante = "Deseja excluir declarante?";
inline constexpr const char* PerguntaExclusaoDadosDeclarante =
    "Todos os dados fiscais (notas fiscais, bilhetes e documentos relativos a Serviços Tomados) deste declarante "
    "serão excluídos.\rEsta operação não poderá ser desfeita!\rConfirma?";

// One declared service (family and code of a month) and everything it owns.
// True when deleted or absent; false after a failure, already reported.
bool ExcluiDadoFiscal(TdtmClone& clone, Prompter& prompter, Progress& progresso, const std::string& cnpjCpf,
                      const std::string& ccm, const std::string& tpDf, const std::string& nrServ, const Date& dtMes);

// One month and every declared service of it.
bool ExcluiIncidencia(TdtmClone& clone, Prompter& prompter, Progress& progresso, const std::string& cnpjCpf,
                      const std::string& ccm, const Date& dtMes);

// A declarant: its months, oldest first, then its service codes and its row.
// True when deleted; false after a failure, already reported.
bool ExcluiDeclarante(TdtmClone& clone, Prompter& prompter, Progress& progresso, const std::string& cnpjCpf,
                      const std::string& ccm);

}  // namespace zim
