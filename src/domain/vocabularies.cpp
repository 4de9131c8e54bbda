/*
 * Holds the fixed code lists of the fiscal records as static tables and answers questions over
 * them by linear search. It gives captions for a code, says whether a type or situation is
 * allowed, picks the series to propose, and says what a service kind implies. Invoice and document
 * types accept both their listed codes and the stored model types, which are "M" plus a model key.
 * Situation lists are built on each call from shared captions, chosen first by the declarant's
 * qualification and then by type.
 */
#include "domain/vocabularies.h"

#include <algorithm>

#include "base/format.h"

namespace zim {

namespace {

// Codes "1" to "5"; LegendaQualificacao searches this table in order.
const std::vector<CodigoLegenda> kQualificacoes = {
    {"1", "Pessoa Jurídica ou condomínios edilícios estabelecidos no município de Água Roxa"},
    {"2", "Pessoa Jurídica estabelecida fora do município de Água Roxa"},
    {"3", "Pessoa Física estabelecida no  município de Água Roxa, emitente de Nota Fiscal"},
    {"4", "Pessoa Física - declaração facultativa"},
    {"5", "Órgão da Administração Pública direta, Autarquia ou Fundação Pública"},
};

// The "M" caption ends where LegendaRegime appends the reduction and " %".
const std::vector<CodigoLegenda> kRegimes = {
    {"N", "Não optante pelo Simples (Nacional ou Federal), nem enquadrado no Regime Microempresa Municipal"},
    {"F", "Optante pelo Simples:  ou Nacional (após 07/2007) ou Federal (como ME -  até 06/2007)"},
    {"M", "Enquadrado no Regime Microempresa Municipal. Percentual de redução do ISS:"},
};

// Each caption pads its code to seven characters before the dash so the grid shows them aligned.
// Validity checks compare only the codes.
const std::vector<CodigoLegenda> kTiposNotaFiscal = {
    {"NFS", "NFS    - Nota Fiscal Servico "},
    {"NFFS", "NFFS   - Nota Fiscal Fatura de Servico "},
    {"NFSS", "NFSS   - Nota Fiscal Simplificada de Servico "},
    {"CF", "CF     - Cupom Fiscal"},
    {"MISTA", "MISTA  - Nota Fiscal conjugada Estadual e do Município de Água Roxa "},
};

// Each entry's stored type is "M" followed by its key, the same text TipoDoModelo builds.
// EhTipoModelo checks this third field, so a type counts as a model only if it is listed here. The
// keys skip some numbers.
const std::vector<ModeloFiscal> kModelos = {
    {"01", "Nota Fiscal - modelo 1 (clique em \"?\" para esclarecimentos)", "M01"},
    {"01A", "Nota Fiscal - modelo 1A (clique em \"?\" para esclarecimentos)", "M01A"},
    {"01F", "Nota Fiscal Fatura - modelo 1 (clique em \"?\" para esclarecimentos)", "M01F"},
    {"01AF", "Nota Fiscal Fatura - modelo 1A (clique em \"?\" para esclarecimentos)", "M01AF"},
    {"02", "Nota Fiscal de Venda a Consumidor", "M02"},
    {"04", "Nota Fiscal de Produtor", "M04"},
    {"04F", "Nota Fiscal Fatura de Produtor", "M04F"},
    {"06", "Nota Fiscal/Conta de Energia Elétrica", "M06"},
    {"07", "Nota Fiscal de Serviço de Transporte", "M07"},
    {"07F", "Nota Fiscal Fatura de Serviço de Transporte", "M07F"},
    {"08", "Conhecimento de Transporte Rodoviário de Cargas", "M08"},
    {"09", "Conhecimento de Transporte Aquaviário de Cargas", "M09"},
    {"10", "Conhecimento Aéreo", "M10"},
    {"11", "Conhecimento de Tranporte Ferroviário de Cargas", "M11"},
    {"13", "Bilhete de Passagem Rodoviário", "M13"},
    {"14", "Bilhete de Passagem Aquaviário", "M14"},
    {"15", "Bilhete de Passagem e Nota de Bagagem", "M15"},
    {"16", "Bilhete de Passagem Ferroviário", "M16"},
    {"17", "Despacho de Transporte", "M17"},
    {"18", "Resumo de Movimento Diário", "M18"},
    {"20", "Ordem de Coleta de Cargas", "M20"},
    {"21", "Nota Fiscal de Serviço de Comunicação", "M21"},
    {"21F", "Nota Fiscal Fatura de Serviço de Comunicação", "M21F"},
    {"22", "Nota Fiscal de Serviço de Telecomunicações", "M22"},
    {"22F", "Nota Fiscal Fatura de Serviço de Telecomunicações", "M22F"},
    {"25", "Manifesto de Carga", "M25"},
};

// MISTA is listed here too, and model types are also accepted through TipoDocumentoValido.
const std::vector<CodigoLegenda> kTiposDocumento = {
    {"CF", "CF     - Cupom Fiscal"},
    {"NFS", "NFS    - Nota Fiscal Servico do município de Água Roxa "},
    {"NFFS", "NFFS   - Nota Fiscal Fatura de Servico do município de Água Roxa "},
    {"NFSS", "NFSS   - Nota Fiscal Simplificada de Servico do município de Água Roxa "},
    {"R", "R      - Recibo "},
    {"RPA", "RPA    - Recibo de pagamento de autônomos "},
    {"EXTR", "EXTR   - Extrato "},
    {"FAT", "FAT    - Fatura "},
    {"FORA", "FORA   - Notas Fiscais de outros municípios (inclusive de outros Estados)  "},
    {"OUTRO", "OUTRO  - Outros Tipos "},
    {"NADA", "NADA   - Não houve emissão de documento pelo prestador "},
    {"MISTA", "MISTA  - Nota Fiscal conjugada Estadual e do Município de Água Roxa "},
};

// The "-" code equals SemSerie, which SeriePadrao proposes for NFFS and for types beginning with
// M.
const std::vector<CodigoLegenda> kSeriesDocumento = {
    {"-", "-  - Sem série"}, {"A", "A - Série A"}, {"C", "C - Série C"},          {"D", "D - Série D"},
    {"E", "E - Série E"},    {"S", "S - Série Simplicada"}, {"U", "U - Série Única"},
};

// Invoice situations: the captions differ by the declarant's qualification
// and, for "F", by the type.
const CodigoLegenda kSituacaoT = {"T", "T  - Operação normal (tributação conforme documento emitido)    "};
const CodigoLegenda kSituacaoI = {"I", "I  - Operação isenta ou não tributável, executadas no Município de Água Roxa   "};
// Two "F" captions share the code. SituacoesNF uses this one for NFS and NFSS and the next one for
// NFFS and types beginning with M.
const CodigoLegenda kSituacaoFNotaServico = {
    "F", "F  - Operação não tributável pelo Município de Água Roxa, executada em outro Município   "};
const CodigoLegenda kSituacaoFFatura = {
    "F", "F  - Operação isenta ou não tributável pelo Município de Água Roxa executadas em outro município   "};
const CodigoLegenda kSituacaoC = {"C", "C  - Cancelada"};
const CodigoLegenda kSituacaoE = {"E", "E  - Extraviada"};
// Used only for qualification "2", with kSituacaoI between these two in the list.
const CodigoLegenda kSituacaoTForaMunicipio = {"T", "T  - Operação tributável no Município de Água Roxa   "};
const CodigoLegenda kSituacaoFForaMunicipio = {"F", "F  - Operação isenta ou não tributável pelo Município de Água Roxa   "};

// Same codes and captions as kSituacaoT and kSituacaoFNotaServico, but held as separate copies.
const std::vector<CodigoLegenda> kSituacoesIngresso = {
    {"T", "T  - Operação normal (tributação conforme documento emitido)    "},
    {"F", "F  - Operação não tributável pelo Município de Água Roxa, executada em outro Município   "},
};

// Compares codes only; captions are ignored.
bool contains(const std::vector<CodigoLegenda>& list, const std::string& codigo) {
    return std::any_of(list.begin(), list.end(), [&](const CodigoLegenda& c) { return c.codigo == codigo; });
}

// Also true for "MISTA", so MISTA follows the model-type rules in SeriePadrao and SituacoesNF.
bool beginsWithM(const std::string& tipo) { return !tipo.empty() && tipo[0] == 'M'; }

bool isOneOf(const std::string& s, std::initializer_list<const char*> options) {
    return std::any_of(options.begin(), options.end(), [&](const char* o) { return s == o; });
}

}  // namespace

// A function-local static built on the first call. It ties each TP_DF code to its table name.
const std::vector<FamiliaDocumento>& FamiliasDocumento() {
    static const std::vector<FamiliaDocumento> familias = {
        {FamiliaNotaFiscal, "nf_emitida"}, {FamiliaIngresso, "ingresso"}, {FamiliaDocumentoRecebido, "documento_recebido"}};
    return familias;
}

const std::vector<CodigoLegenda>& QualificacoesDeclarante() { return kQualificacoes; }

// Returns an empty optional for an unknown code, whereas LegendaRegime returns empty text.
std::optional<std::string> LegendaQualificacao(const std::string& tpDec) {
    for (const auto& q : kQualificacoes)
        if (q.codigo == tpDec) return q.legenda;
    return std::nullopt;
}

const std::vector<CodigoLegenda>& RegimesTributacao() { return kRegimes; }

std::string LegendaRegime(const std::string& codigo, std::optional<double> pcRedIss) {
    for (const auto& r : kRegimes) {
        if (r.codigo != codigo) continue;
        if (codigo != "M") return r.legenda;
        // Only "M" gets the reduction. With 20, the result is the caption, then formatDecimal's
        // text for 20, then " %". With no reduction, " %" follows the caption directly.
        return r.legenda + (pcRedIss ? formatDecimal(*pcRedIss) : std::string()) + " %";
    }
    return {};
}

const std::vector<int>& PercentuaisReducaoISS() {
    static const std::vector<int> percentuais = {20, 40, 60, 80, 100};
    return percentuais;
}

const std::vector<CodigoLegenda>& TiposNotaFiscal() { return kTiposNotaFiscal; }

const std::vector<ModeloFiscal>& ModelosFiscais() { return kModelos; }

// Builds the stored type without checking the key: "01AF" gives "M01AF", and an unlisted key still
// gets the prefix.
std::string TipoDoModelo(const std::string& chave) { return "M" + chave; }

bool EhTipoModelo(const std::string& tipo) {
    return std::any_of(kModelos.begin(), kModelos.end(), [&](const ModeloFiscal& m) { return m.tipo == tipo; });
}

// Model types pass even though the invoice grid offers only five codes.
bool TipoNotaFiscalValido(const std::string& tipo) { return contains(kTiposNotaFiscal, tipo) || EhTipoModelo(tipo); }

const std::vector<CodigoLegenda>& TiposDocumento() { return kTiposDocumento; }

bool TipoDocumentoValido(const std::string& tipo) { return contains(kTiposDocumento, tipo) || EhTipoModelo(tipo); }

// NFFS gets the caption LegendaSemSerie, not the code SemSerie. CF, MISTA and model types get an
// empty list.
std::vector<std::string> SeriesOferecidasNF(const std::string& tipo) {
    if (tipo == "NFS") return {"A", "C", "D", "E"};
    if (tipo == "NFSS") return {"A", "C"};
    if (tipo == "NFFS") return {LegendaSemSerie};
    return {};
}

const std::vector<CodigoLegenda>& SeriesDocumento() { return kSeriesDocumento; }

std::string SeriePadrao(const std::string& tipo) {
    // MISTA and the model types also get "-" because they begin with M. CF and unknown types fall
    // through to empty text.
    if (tipo == "NFFS" || beginsWithM(tipo)) return SemSerie;
    if (tipo == "NFSS") return "A";
    return {};
}

bool SerieNFSValida(const std::string& serie) {
    // Only the first character is checked, so "AB" passes and lower-case "a" fails.
    return !serie.empty() && (serie[0] == 'A' || serie[0] == 'C' || serie[0] == 'D' || serie[0] == 'E');
}

std::vector<CodigoLegenda> SituacoesNF(const std::string& tipo, const std::string& tpDec) {
    if (tpDec == QualificacaoForaMunicipio) return {kSituacaoTForaMunicipio, kSituacaoI, kSituacaoFForaMunicipio};
    if (tipo == "CF") return {kSituacaoT};
    if (isOneOf(tipo, {"NFS", "NFSS"})) return {kSituacaoT, kSituacaoFNotaServico, kSituacaoC, kSituacaoE};
    // NFFS and anything beginning with M, MISTA included, allow all five situations. An unknown
    // type under another qualification gets an empty list.
    if (tipo == "NFFS" || beginsWithM(tipo)) return {kSituacaoT, kSituacaoI, kSituacaoFFatura, kSituacaoC, kSituacaoE};
    return {};
}

bool SituacaoNFPermitida(const std::string& tipo, const std::string& situacao, const std::string& tpDec) {
    // Builds the list on every call and matches the code only. An empty or unknown type under a
    // qualification other than "2" therefore refuses every situation.
    return contains(SituacoesNF(tipo, tpDec), situacao);
}

const std::vector<CodigoLegenda>& SituacoesIngresso() { return kSituacoesIngresso; }

// Each test is an exact match on one-letter codes. The kinds overlap: "S" is both a document
// service and one that hides ISS.
bool ServicoDeNotaFiscal(const std::string& tpServ) { return isOneOf(tpServ, {"M", "S"}); }
bool ServicoDeIngresso(const std::string& tpServ) { return tpServ == "B"; }
bool ServicoDispensadoDeDocumento(const std::string& tpServ) { return isOneOf(tpServ, {"A", "D"}); }
bool ServicoOcultaISS(const std::string& tpServ) { return isOneOf(tpServ, {"S", "A"}); }
bool CodigoDeRecolhimento(const std::string& tpServ) { return tpServ == "R"; }
bool ServicoAnalisadoNaDeclaracao(const std::string& tpServ) { return isOneOf(tpServ, {"M", "S", "B"}); }

}  // namespace zim
