#pragma once
// Identifiers of the counterparts of a document: the taker of an issued
// invoice (CD_CNPJ_CPF_TOM), the provider of a document of services taken
// (CD_CNPJ_CPF_PRES) and the issuer of a deduction document
// (CD_CNPJ_CPF_DED). Each holds a CNPJ or CPF in digits or, where allowed, a
// marker. The checks below run when the field changes: they warn through the
// session's prompter with a return-column request for the grid that shows the
// field, and refuse by throwing erro (the cursor then restores the previous
// value).
#include <optional>
#include <string>
#include <vector>

namespace zim {

class AppSession;
class Tdtm;

// The counterpart uses the declarant's own CNPJ/CPF (taker or provider; for
// the provider also in lower case).
inline constexpr const char* MesmoCnpjCpf = "MESMO CNPJ/CPF";
inline constexpr const char* MesmoCnpjCpfMinusculas = "mesmo cnpj/cpf";
// The taker has neither CNPJ nor CPF.
inline constexpr const char* NaoPossui = "NÃO POSSUI";

// The pick list of the taker's column; a choice is stored as its marker.
const std::vector<std::string>& EscolhasTomador();

// --- taker of an issued invoice -----------------------------------------------------
struct DeducaoDaNota {
    std::optional<std::string> emitente;  // CD_CNPJ_CPF_DED
    std::string municipio;                // NM_MUNI_DED
};

struct TomadorDaNota {
    std::optional<std::string> tomador;  // CD_CNPJ_CPF_TOM; nullopt when null
    std::string declarante;              // CD_CNPJ_CPF_DEC
    bool regimeConsolidado = false;      // the regime row has IN_REG_CONS_NF = "S"
    std::string tipo;                    // TP_NF
    std::string serie;                   // TP_SERIE_NF
    std::string municipio;               // NM_MUNI_NF
    std::vector<DeducaoDaNota> deducoes;
};

void VerificaTomadorNF(const TomadorDaNota& nota, AppSession& session);
// The same for the invoice being edited in tblNF_emitida
// (tblNF_emitidaCD_CNPJ_CPF_TOMChange).
void VerificaTomadorNF(Tdtm& dtm);
TomadorDaNota TomadorDaNotaAtual(Tdtm& dtm);

// --- provider of a document of services taken -----------------------------------------
struct PrestadorDoDocumento {
    std::optional<std::string> prestador;  // CD_CNPJ_CPF_PRES
    std::string declarante;                // CD_CNPJ_CPF_DEC
    std::string municipio;                 // NM_MUNI_DOC
};

// Only warns: a provider is never refused here.
void VerificaPrestadorDocumento(const PrestadorDoDocumento& documento, AppSession& session);
// tblDocumento_recebidoCD_CNPJ_CPF_PRESChange.
void VerificaPrestadorDocumento(Tdtm& dtm);

// --- issuer of a deduction document -------------------------------------------------
enum class TipoDeducao { Subempreitada, Materiais };

struct EmitenteDaDeducao {
    TipoDeducao tipo = TipoDeducao::Subempreitada;
    std::optional<std::string> emitente;     // CD_CNPJ_CPF_DED
    std::string municipio;                   // NM_MUNI_DED
    std::string declarante;                  // CD_CNPJ_CPF_DEC
    std::optional<std::string> tomadorNota;  // CD_CNPJ_CPF_TOM of the invoice
    std::string municipioNota;               // NM_MUNI_NF of the invoice
};

void VerificaEmitenteDeducao(const EmitenteDaDeducao& deducao, AppSession& session);
// tbldeducaosubempreitadasCD_CNPJ_CPF_DEDChange and
// tbldeducaomateriaisCD_CNPJ_CPF_DEDChange.
void VerificaEmitenteDeducao(Tdtm& dtm, TipoDeducao tipo);

}  // namespace zim
