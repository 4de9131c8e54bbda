/*
 * Turns text typed into document grid cells into stored values. Fixed tables, keyed by view name
 * and field, say which fields are trimmed or upper-cased, which hold a day of the month of
 * incidence and which hold a full date. Each entry routine first looks its view and field up and
 * returns false when they are not its own, so the caller can try the next one or leave the text to
 * the cursor. An invalid day or date asks the session to return the grid to the column, reports
 * the error and leaves the stored value unchanged.
 */
#include "domain/cell_entry.h"

#include <map>
#include <utility>

#include "base/prompter.h"
#include "base/session.h"
#include "domain/grids.h"
#include "store/cursor.h"

namespace zim {

namespace {

using CampoDaVisao = std::pair<std::string, std::string>;

const std::map<CampoDaVisao, Normalizacao>& normalizacoes() {
    using enum Normalizacao;
    // The view names must match the cursor's name exactly; the map comparison is case-sensitive,
    // hence the lower-case deduction view names.
    static const std::map<CampoDaVisao, Normalizacao> tabela = {
        {{"tblNF_emitida", "TP_NF"}, AparaEMaiusculas},
        {{"tblNF_emitida", "TP_SERIE_NF"}, AparaEMaiusculas},
        {{"tblNF_emitida", "CD_CNPJ_CPF_TOM"}, AparaEMaiusculas},
        {{"tblNF_emitida", "IN_SIT_NF"}, Maiusculas},
        {{"tblNF_emitida", "SG_ESTADO_NF"}, Maiusculas},
        {{"tblNF_emitida", "NM_MUNI_NF"}, Maiusculas},
        {{"tblNF_emitida", "DC_OBS_NF"}, Maiusculas},
        {{"tblDocumento_recebido", "TP_DOC"}, AparaEMaiusculas},
        {{"tblDocumento_recebido", "TP_SERIE_DOC"}, Maiusculas},
        {{"tblDocumento_recebido", "SG_ESTADO_DOC"}, Maiusculas},
        {{"tblDocumento_recebido", "DC_OBS_DOC"}, Maiusculas},
        {{"tblIngressoConsumido", "DC_OBS_ING"}, AparaEMaiusculas},
        {{"tblIngressoConsumido", "IN_SIT_ING"}, Maiusculas},
        {{"tbldeducaosubempreitadas", "NM_RZSOC_DED"}, AparaEMaiusculas},
        {{"tbldeducaosubempreitadas", "NM_MUNI_DED"}, AparaEMaiusculas},
        {{"tbldeducaosubempreitadas", "SG_ESTADO_DED"}, Maiusculas},
        {{"tbldeducaomateriais", "NM_RZSOC_DED"}, AparaEMaiusculas},
        {{"tbldeducaomateriais", "NM_MUNI_DED"}, AparaEMaiusculas},
        {{"tbldeducaomateriais", "SG_ESTADO_DED"}, Maiusculas},
    };
    return tabela;
}

// The day fields, with the grid that shows them and whether an invalid day
// is told in the error box captioned "ATENÇÃO" (invoices) or in a warning.
struct CampoDia {
    // The grid that requestReturnColumn sends back to the day column.
    const char* grade;
    bool caixaDeErro;
};

// Only these four view and field pairs take a bare day number; any other field is left to the
// other routines.
const std::map<CampoDaVisao, CampoDia>& camposDia() {
    static const std::map<CampoDaVisao, CampoDia> tabela = {
        {{"tblNF_emitida", "DT_EMIS_NF"}, {grade::NF_emitida, true}},
        {{"tblIngressoChancelado", "DT_ING"}, {grade::IngressoChancelado, false}},
        {{"tblIngressoConsumido", "DT_ING"}, {grade::IngressoConsumido, false}},
        {{"tblDocumento_recebido", "DT_EMIS_DOC"}, {grade::Documento_recebido, false}},
    };
    return tabela;
}

// The full-date fields, with the grid that shows them.
const std::map<CampoDaVisao, const char*>& camposData() {
    static const std::map<CampoDaVisao, const char*> tabela = {
        {{"tbldeducaosubempreitadas", "DT_EMIS_DED"}, grade::Deducoes_Subempreitadas},
        {{"tbldeducaomateriais", "DT_EMIS_DED"}, grade::Deducoes_Materiais},
    };
    return tabela;
}

bool blankOrControl(char c) {
    // The cast keeps bytes above 0x7F positive, so the bytes of multibyte accented letters are
    // never trimmed.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
}

void avisaDiaInvalido(const CampoDia& campo, const std::string& nomeCampo, AppSession& session) {
    session.requestReturnColumn(campo.grade, nomeCampo);
    if (campo.caixaDeErro)
        session.prompter().error("Dia inválido!", "ATENÇÃO");
    else
        session.prompter().warning("Dia inválido!");
}

}  // namespace

// An all-blank text becomes empty, which the taker checks treat as invalid.
std::string AparaTexto(std::string_view texto) {
    while (!texto.empty() && blankOrControl(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && blankOrControl(texto.back())) texto.remove_suffix(1);
    return std::string(texto);
}

std::string MaiusculasAZ(std::string_view texto) {
    std::string s(texto);
    // ASCII only: for example "são paulo" becomes "SãO PAULO", because the bytes of the accented
    // letter fall outside a to z.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

Normalizacao NormalizacaoDoCampo(const std::string& visao, const std::string& campo) {
    auto it = normalizacoes().find({visao, campo});
    // Any pair missing from the table means no normalisation.
    return it == normalizacoes().end() ? Normalizacao::Nenhuma : it->second;
}

std::string Normaliza(std::string_view texto, Normalizacao normalizacao) {
    switch (normalizacao) {
        case Normalizacao::Nenhuma: return std::string(texto);
        case Normalizacao::Maiusculas: return MaiusculasAZ(texto);
        // Trims before upper-casing: "  nfs " becomes "NFS".
        case Normalizacao::AparaEMaiusculas: return MaiusculasAZ(AparaTexto(texto));
    }
    // Reached only by an enumerator value outside the three listed; the text is then kept as
    // typed.
    return std::string(texto);
}

bool NormalizaTextoDigitado(Cursor& visao, const std::string& campo, const std::string& texto) {
    // The view is identified by the cursor's own name, so one routine can serve every view's
    // set-text event.
    Normalizacao n = NormalizacaoDoCampo(visao.name(), campo);
    if (n == Normalizacao::Nenhuma) return false;
    visao.set(campo, Value(Normaliza(texto, n)));
    return true;
}

std::optional<Date> DiaDoMes(const std::string& dia, const std::string& mesIncidencia) {
    // Builds the display form "dd/MM/yyyy": the day "15" with "MM/yyyy" gives "15/MM/yyyy";
    // validity is left to Date::fromDisplay.
    return Date::fromDisplay(dia + "/" + mesIncidencia);
}

bool EntraDia(Cursor& visao, const std::string& campo, const std::string& texto, const std::string& mesIncidencia,
              AppSession& session) {
    auto it = camposDia().find({visao.name(), campo});
    if (it == camposDia().end()) return false;
    // Returning true with nothing stored keeps the previous date and stops the caller from handing
    // the empty text to the cursor.
    if (texto.empty()) return true;
    if (auto data = DiaDoMes(texto, mesIncidencia))
        visao.set(campo, Value(*data));
    else
        avisaDiaInvalido(it->second, campo, session);
    return true;
}

bool EntraData(Cursor& visao, const std::string& campo, const std::string& texto, AppSession& session) {
    auto it = camposData().find({visao.name(), campo});
    if (it == camposData().end()) return false;
    // The mask's empty text is its separators and blanks.
    if (texto.find_first_of("0123456789") == std::string::npos) {
        visao.set(campo, Value());
        return true;
    }
    // Trimmed first so mask blanks around the date do not reach the parser.
    if (auto data = Date::fromDisplay(AparaTexto(texto))) {
        visao.set(campo, Value(*data));
    } else {
        session.requestReturnColumn(it->second, campo);
        session.prompter().warning("Dia inválido!");
    }
    return true;
}

}  // namespace zim
