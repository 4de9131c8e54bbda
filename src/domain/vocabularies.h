#pragma once
// The code lists of the fiscal records with the captions the windows offer:
// document families, declarant qualifications, tax regimes, invoice and
// document types with their series and situations, ticket and deduction
// types and the kinds of service code.
#include <optional>
#include <string>
#include <vector>

namespace zim {

struct CodigoLegenda {
    std::string codigo;
    std::string legenda;
    friend bool operator==(const CodigoLegenda&, const CodigoLegenda&) = default;
};

// --- document families (TP_DF) ------------------------------------------------
inline constexpr const char* FamiliaNotaFiscal = "N";         // nf_emitida
inline constexpr const char* FamiliaIngresso = "I";           // ingresso
inline constexpr const char* FamiliaDocumentoRecebido = "D";  // documento_recebido

struct FamiliaDocumento {
    std::string codigo;
    std::string tabela;
};
const std::vector<FamiliaDocumento>& FamiliasDocumento();

// --- declarant qualifications (TP_DEC) ---------------------------------------------
// "2" is the legal entity established outside the municipality: any invoice
// type text, no series check, situations T, I and F only.
inline constexpr const char* QualificacaoForaMunicipio = "2";
const std::vector<CodigoLegenda>& QualificacoesDeclarante();
std::optional<std::string> LegendaQualificacao(const std::string& tpDec);

// --- tax regimes of a month (TP_REG_DS) ------------------------------------------
// The caption of "M" is completed with the month's reduction by LegendaRegime.
const std::vector<CodigoLegenda>& RegimesTributacao();
// The caption of a regime; for "M" followed by the reduction as text and " %".
// An unknown code gives an empty text.
std::string LegendaRegime(const std::string& codigo, std::optional<double> pcRedIss);
// The reductions offered for regime "M".
const std::vector<int>& PercentuaisReducaoISS();

// --- invoice types (TP_NF) and the fiscal models ------------------------------------
inline constexpr const char* TipoMista = "MISTA";
// The five captions of the invoice grid, in the order it offers them.
const std::vector<CodigoLegenda>& TiposNotaFiscal();

struct ModeloFiscal {
    std::string chave;    // "01AF"
    std::string legenda;  // as the model list shows it
    std::string tipo;     // stored type: "M" + key
};
// The 26 models of the model list, in its order.
const std::vector<ModeloFiscal>& ModelosFiscais();
std::string TipoDoModelo(const std::string& chave);
// One of the 26 stored model types ("M01" ... "M25"; not "MISTA").
bool EhTipoModelo(const std::string& tipo);
// "CF", "NFS", "NFFS", "NFSS", "MISTA" and the model types.
bool TipoNotaFiscalValido(const std::string& tipo);

// --- document types of services taken (TP_DOC) -------------------------------------
// The twelve captions of the document grid, in the order it offers them.
const std::vector<CodigoLegenda>& TiposDocumento();
// The twelve codes above and the model types.
bool TipoDocumentoValido(const std::string& tipo);

// --- series (TP_SERIE_NF, TP_SERIE_DOC) ----------------------------------------------
inline constexpr const char* SemSerie = "-";
inline constexpr const char* LegendaSemSerie = "-    sem série";
inline constexpr const char* DicaSerieCupomFiscal =
    "Informe o número de ordem da máquina registradora no campo \"Série\" (exemplo: 00001)";
// What the invoice grid offers as series of a type: A, C, D, E for "NFS";
// A, C for "NFSS"; the "sem série" entry for "NFFS"; nothing otherwise.
std::vector<std::string> SeriesOferecidasNF(const std::string& tipo);
// The series captions of the document grid.
const std::vector<CodigoLegenda>& SeriesDocumento();
// The series proposed when a type is chosen with an empty series: "-" for
// "NFFS" and types beginning with "M", "A" for "NFSS", empty otherwise.
std::string SeriePadrao(const std::string& tipo);
// An "NFS" series must begin with A, C, D or E.
bool SerieNFSValida(const std::string& serie);

// --- invoice situations (IN_SIT_NF) ---------------------------------------------------
// The situations a type allows, with the captions of the declarant's
// qualification. Types beginning with "M" (models and "MISTA") follow
// "NFFS"; an unknown type allows nothing unless the qualification is "2".
std::vector<CodigoLegenda> SituacoesNF(const std::string& tipo, const std::string& tpDec);
bool SituacaoNFPermitida(const std::string& tipo, const std::string& situacao, const std::string& tpDec);

// --- tickets (TP_ING, IN_SIT_ING) -----------------------------------------------------
inline constexpr const char* IngressoChancelado = "H";  // a batch authorised for sale
inline constexpr const char* IngressoConsumido = "C";
const std::vector<CodigoLegenda>& SituacoesIngresso();

// --- deductions (TP_DED) ------------------------------------------------------------
inline constexpr const char* DeducaoSubempreitada = "E";
inline constexpr const char* DeducaoMateriais = "M";

// --- kinds of service code (TP_SERV) ----------------------------------------------
// A family "N" declared service is created for "M" and "S" when a month opens.
bool ServicoDeNotaFiscal(const std::string& tpServ);
// A family "I" declared service is created for "B".
bool ServicoDeIngresso(const std::string& tpServ);
// "A" and "D": exempt from issuing fiscal documents.
bool ServicoDispensadoDeDocumento(const std::string& tpServ);
// "S" and "A" hide their ISS columns and stay out of the ISS-due summary.
bool ServicoOcultaISS(const std::string& tpServ);
// "R": a collection code for ISS retained on services taken.
bool CodigoDeRecolhimento(const std::string& tpServ);
// "M", "S" and "B": the registered services the declaration analysis checks.
bool ServicoAnalisadoNaDeclaracao(const std::string& tpServ);

}  // namespace zim
