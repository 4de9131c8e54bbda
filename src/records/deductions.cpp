/*
 * Carries out the deductions dialog's steps on the main module without a window. PreparaDeducoes
 * gates the button and stores the invoice with the session's ModoSilencioso on; that mode stays on
 * until EncerraDeducoes or until a failed store turns it off. AbreVisoesDeducoes reopens both
 * views. ConfirmaDeducoes and FechaDeducoes share passosDoOk, which checks the total against
 * VL_NF, stores pending rows, closes the views and reassigns VL_NF. The pick lists read the state
 * and municipality queries, and the party search runs a parameterised query on the deducao table.
 */
#include "records/deductions.h"

#include "base/errors.h"
#include "base/format.h"
#include "base/prompter.h"
#include "base/session.h"
#include "domain/grids.h"
#include "domain/places.h"
#include "domain/services.h"
#include "records/deducao_rules.h"
#include "store/database.h"
#include "store/dtm.h"
#include "store/query.h"

namespace zim {

namespace {

constexpr TipoDeducao kTipos[] = {TipoDeducao::Subempreitada, TipoDeducao::Materiais};

constexpr const char* kTotalAcimaDaNota =
    "O valor total das deduções não pode ultrapassar o valor da nota fiscal que está sendo deduzida.\rAlterar o "
    "valor de dedução da(s) nota(s) de dedução";
constexpr const char* kNotaIncompleta =
    "Para incluir deduções, é necessário concluir o preenchimento de todos os dados da Nota Fiscal.\r";

// Why the button does not open the dialog for the current invoice; empty
// when it may. The day's problems also send the invoice grid to "Dia".
std::string motivoSemDeducoes(Tdtm& dtm) {
    const Cursor& nf = dtm.tblNF_emitida;
    // Cancelled notes and coupons are turned away first, without sending the invoice grid
    // anywhere.
    if (nf.asString("IN_SIT_NF") == "C") return "Nota Fiscal cancelada não permite deduções!";
    if (nf.asString("TP_NF") == "CF")
        return "Preencha no campo \"Valor da Nota\" o montante das prestações de serviços realizadas no dia.";
    auto dia = nf.field("DT_EMIS_NF").asDate();
    const std::string servico = nf.asString("NR_SERV");
    std::string motivo;
    if (!dia) motivo = "O dia deve estar preenchido!";
    else if (!ServicoDisponivel(dtm, servico, *dia)) motivo = MensagemServicoIndisponivel(servico);
    // Only a missing day or a service unavailable on that day sends the grid back to the day
    // column.
    if (!motivo.empty()) dtm.session.requestReturnColumn(grade::NF_emitida, "DT_EMIS_NF");
    return motivo;
}

// OK's steps; false when the total exceeds the invoice's value.
bool passosDoOk(Tdtm& dtm) {
    const Currency total = TotalDeducoes(dtm);
    if (dtm.session.onDeductionTotal) dtm.session.onDeductionTotal(total);
    Cursor& nf = dtm.tblNF_emitida;
    // Both sides are in ten-thousandths with ties to even. For example, VL_NF 1000.00 lets a total
    // of 1000.00 pass but refuses 1000.0001.
    if (total > Currency::fromDouble(nf.asDouble("VL_NF"), Rounding::HalfToEven)) {
        dtm.session.prompter().error(kTotalAcimaDaNota);
        // Returns before anything is stored or closed, so the views stay open with the rows
        // already settled by TotalDeducoes.
        return false;
    }
    for (TipoDeducao tipo : kTipos) {
        Cursor& v = VisaoDeducao(dtm, tipo);
        if (!v.inEdit()) continue;
        v.set("TP_DED", CodigoDeducao(tipo));
        v.post();
    }
    // Closes both views, including ones that had no row being edited.
    for (TipoDeducao tipo : kTipos) VisaoDeducao(dtm, tipo).close();
    // VL_TOT_DED is calculated from the stored deductions: assigning the
    // value again computes it anew, and runs the value's own rule.
    if (!nf.inEdit()) nf.edit();
    nf.set("VL_NF", nf.field("VL_NF"));
    return true;
}

std::optional<Date> mesDaNota(Tdtm& dtm) { return dtm.tblNF_emitida.field("DT_MES").asDate(); }

}  // namespace

bool PreparaDeducoes(Tdtm& dtm) {
    AppSession& s = dtm.session;
    // A refusal only warns and returns; ModoSilencioso is not touched on this path.
    if (const std::string motivo = motivoSemDeducoes(dtm); !motivo.empty()) {
        s.prompter().warning(motivo);
        return false;
    }
    // Quiet mode goes on before the invoice is stored and, on success, stays on for the whole
    // dialog.
    s.ModoSilencioso = true;
    Cursor& nf = dtm.tblNF_emitida;
    // An invoice not in edit has nothing to store, and the dialog may open.
    if (!nf.inEdit()) return true;
    try {
        nf.post();
        return true;
    } catch (...) {
        const std::string motivo = textOfCurrentException();
        s.ModoSilencioso = false;
        s.prompter().error(kNotaIncompleta + motivo, "ATENÇÃO");
        return false;
    }
}

void AbreVisoesDeducoes(Tdtm& dtm) {
    for (TipoDeducao tipo : kTipos) {
        Cursor& v = VisaoDeducao(dtm, tipo);
        // Closing first forces both views to read again the rows of the current invoice, even when
        // they were already open.
        v.close();
        v.open();
    }
}

std::string TextoValorMaximoDeducoes(Tdtm& dtm) {
    const Cursor& nf = dtm.tblNF_emitida;
    return "Valor máximo para deduções na " + nf.asString("TP_NF") + " série " + nf.asString("TP_SERIE_NF") +
           ", número " + nf.asString("NR_NF") + " é de R$: " + formatMoney(nf.asDouble("VL_NF"));
}

// Ten-thousandths are taken to centavos with halves away from zero, so 0.1250 shows as 0.13.
std::string TextoTotalDeducoes(Currency total) { return formatMoney(total, Rounding::HalfAwayFromZero); }

bool ConfirmaDeducoes(Tdtm& dtm) { return passosDoOk(dtm); }

void FechaDeducoes(Tdtm& dtm) {
    bool abertas = false;
    for (TipoDeducao tipo : kTipos) abertas = abertas || VisaoDeducao(dtm, tipo).active();
    // passosDoOk closes the views itself on success; here they are closed after a refused total.
    // If passosDoOk throws, the views stay open.
    if (abertas && !passosDoOk(dtm))
        for (TipoDeducao tipo : kTipos) VisaoDeducao(dtm, tipo).close();
}

void EncerraDeducoes(Tdtm& dtm) {
    // Desliga turns quiet mode off even when FechaDeducoes or the store throws. The explicit reset
    // below makes the invoice's store run in normal mode.
    struct Desliga {
        AppSession& s;
        ~Desliga() { s.ModoSilencioso = false; }
    } desliga{dtm.session};
    FechaDeducoes(dtm);
    dtm.session.ModoSilencioso = false;
    Cursor& nf = dtm.tblNF_emitida;
    if (nf.inEdit()) nf.post();
}

bool DeducoesComEstado(Tdtm& dtm) {
    auto mes = mesDaNota(dtm);
    return mes && LocalComEstado(*mes);
}

std::vector<std::string> EstadosDeducao(Tdtm& dtm) {
    std::vector<std::string> estados;
    Query& q = dtm.qryEstado;
    q.close();
    q.open();
    for (q.first(); !q.eof(); q.next()) estados.push_back(q.field("sg_estado").asString());
    q.close();
    return estados;
}

std::vector<std::string> MunicipiosDeducao(Tdtm& dtm, const std::string& estado) {
    // "ÁGUA ROXA" always comes first. Before the cut-over the two remaining categories follow;
    // from it on, the state's municipalities follow.
    std::vector<std::string> municipios = {MunicipioAguaRoxa};
    if (!DeducoesComEstado(dtm)) {
        municipios.insert(municipios.end(), {OutrosMunicipios, Exterior});
        return municipios;
    }
    Query& q = dtm.qryMunicipio;
    q.close();
    q.setParam("sg_estado", estado);
    q.open();
    // The first entry is skipped when the query returns it again, so it appears only once.
    for (q.first(); !q.eof(); q.next())
        if (q.field("nm_municipio").asString() != MunicipioAguaRoxa) municipios.push_back(q.field("nm_municipio").asString());
    q.close();
    return municipios;
}

// --- the party search ---------------------------------------------------------------------

std::vector<ParteDeducao> PesquisaRazaoDed(Database& db, const std::string& cnpjCpfDec, const std::string& ccmDec,
                                           const Date& mes, const FiltroParteDeducao& filtro) {
    const bool comEstado = LocalComEstado(mes);
    std::string sql =
        "SELECT DISTINCT cd_cnpj_cpf_ded, nm_rzsoc_ded, sg_estado_ded, nm_muni_ded FROM deducao "
        "WHERE cd_cnpj_cpf_dec = ? AND cd_ccm_dec = ? AND sg_estado_ded IS ";
    // Before the cut-over only rows without a state are kept; from it on, only rows with one.
    sql += comEstado ? "NOT NULL" : "NULL";
    std::vector<std::string> prefixos;
    // A literal prefix: the column's first characters, as many as the text has, equal to it.
    auto termo = [&](const char* coluna, const std::string& texto) {
        if (texto.empty()) return;
        // Two placeholders per box, both bound to the same text. For example, nome "AB" keeps "ABC
        // LTDA" but not "XAB". No LIKE is used, so wildcards match themselves.
        sql += std::string(" AND substr(") + coluna + ", 1, length(?)) = ?";
        prefixos.push_back(texto);
    };
    termo("nm_rzsoc_ded", filtro.nome);
    termo("cd_cnpj_cpf_ded", filtro.cnpjCpf);
    // The state box filters only from the cut-over on.
    if (comEstado) termo("sg_estado_ded", filtro.estado);
    termo("nm_muni_ded", filtro.municipio);
    sql += " ORDER BY sg_estado_ded, nm_rzsoc_ded";

    // Binding follows the placeholder order: the declarant's CNPJ/CPF, its CCM, then each prefix
    // twice, in the order termo added them.
    auto st = db.prepared(sql);
    int i = 1;
    st->bind(i++, cnpjCpfDec);
    st->bind(i++, ccmDec);
    for (const std::string& p : prefixos) {
        st->bind(i++, p);
        st->bind(i++, p);
    }
    std::vector<ParteDeducao> partes;
    while (st->step())
        partes.push_back({st->column(0).asString(), st->column(1).asString(), st->column(2).asString(),
                          st->column(3).asString()});
    return partes;
}

std::vector<ParteDeducao> PesquisaRazaoDed(Tdtm& dtm, const FiltroParteDeducao& filtro) {
    const Cursor& nf = dtm.tblNF_emitida;
    auto mes = mesDaNota(dtm);
    // Without the invoice's month the search returns an empty list and runs no query.
    if (!mes) return {};
    return PesquisaRazaoDed(dtm.DBZIM, nf.asString("CD_CNPJ_CPF_DEC"), nf.asString("CD_CCM_DEC"), *mes, filtro);
}

bool CopiaParteDeducao(Tdtm& dtm, TipoDeducao alvo, const ParteDeducao& parte) {
    // A party without an issuer copies nothing.
    if (parte.cnpjCpf.empty()) return false;
    Cursor& v = VisaoDeducao(dtm, alvo);
    if (!v.inEdit()) v.edit();
    v.set("NM_RZSOC_DED", parte.nome);
    v.set("CD_CNPJ_CPF_DED", parte.cnpjCpf);
    // The state is set before the municipality because a state change clears NM_MUNI_DED in the
    // deduction rules.
    if (DeducoesComEstado(dtm)) v.set("SG_ESTADO_DED", parte.estado);
    v.set("NM_MUNI_DED", parte.municipio);
    return true;
}

}  // namespace zim
