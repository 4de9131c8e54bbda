#pragma once
// Deletion of a declared service, of a month and of a declarant with all
// they own, on the second data module, in transactions committed in batches.
// Rows are deleted owners last: an invoice goes in the same batch as its
// complements and deductions, a service after its documents, a month after
// its services, a declarant after its months. A deletion stopped part-way
// leaves no orphan, and running it again finishes the job.
#include <string>

#include "base/date.h"

namespace zim {

class TdtmClone;
class Prompter;

// TfrmExclusao as the routines see it: a caption and a progress bar (maximum
// 4). The default does nothing, for callers without a window.
class ProgressoExclusao {
public:
    virtual ~ProgressoExclusao() = default;
    virtual void mostra(const std::string& /*caption*/) {}
    virtual void posicao(int /*position*/) {}
    virtual void escondeBarra() {}
    virtual void fecha() {}
};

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
bool ExcluiDadoFiscal(TdtmClone& clone, Prompter& prompter, ProgressoExclusao& progresso, const std::string& cnpjCpf,
                      const std::string& ccm, const std::string& tpDf, const std::string& nrServ, const Date& dtMes);

// One month and every declared service of it.
bool ExcluiIncidencia(TdtmClone& clone, Prompter& prompter, ProgressoExclusao& progresso, const std::string& cnpjCpf,
                      const std::string& ccm, const Date& dtMes);

// A declarant: its months, oldest first, then its service codes and its row.
// True when deleted; false after a failure, already reported.
bool ExcluiDeclarante(TdtmClone& clone, Prompter& prompter, ProgressoExclusao& progresso, const std::string& cnpjCpf,
                      const std::string& ccm);

}  // namespace zim
