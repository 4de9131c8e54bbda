/*
 * Applies the record rules for tickets, and their rate and base arithmetic. The same
 * RegrasIngresso class serves both the authorised and the consumed view, and tipo_ picks the grid
 * name and the checks. The rate of a consumed ticket is recomputed on each relevant edit and again
 * before storing. This way a changed exemption rate reaches every row stored after the change.
 * IngressoConsumidoCalc turns price, quantity and rate into the calculated base and ISS, using the
 * month read through PerMasterRow.
 */
#include "records/ingresso_rules.h"

#include "base/errors.h"
#include "domain/cell_entry.h"
#include "domain/grids.h"
#include "domain/services.h"
#include "records/grid_talk.h"
#include "store/database.h"
#include "store/dtm.h"
#include "store/query.h"

namespace zim {

double AliquotaIngressoConsumido(const std::string& situacao, std::optional<double> aliquotaRegime,
                                 std::optional<double> aliquotaServico) {
    // For example, situation "T" with an exemption row of 5 gives 5. With no exemption row and a
    // service rate of 2, it gives 2. Situation "F" gives 0 whatever the other two are.
    if (situacao == "F") return 0;
    if (aliquotaRegime) return *aliquotaRegime;
    return aliquotaServico.value_or(0);
}

std::optional<double> BaseIngresso(double preco, double quantidade, double aliquota, const EntradasServicoNF& mes) {
    // A rate of 0, or a negative one, leaves no base at all. It is distinct from a base of 0.
    if (!(aliquota > 0)) return std::nullopt;
    const double valor = preco * quantidade;
    if (!mes.mesEncontrado) return valor;
    if (mes.regime == "F") return 0.0;
    // For example, a price of 10 times 100 tickets is 1000. A 40% reduction brings that to 600,
    // while regime "F" gives 0.
    return valor * (1 - mes.reducao / 100);
}

ImpostoIngresso CalculaIngresso(double preco, double quantidade, double aliquota, const EntradasServicoNF& mes) {
    ImpostoIngresso r;
    r.base = BaseIngresso(preco, quantidade, aliquota, mes);
    // With that base of 600 and a rate of 2, the ISS is 12. With no base, it is 0.
    r.iss = aliquota * r.base.value_or(0) / 100;
    return r;
}

std::optional<ImpostoIngresso> ImpostoDoIngresso(const Value& preco, const Value& quantidade, const Value& aliquota,
                                                 const EntradasServicoNF& mes) {
    if (preco.isNull() || quantidade.isNull() || aliquota.isNull()) return std::nullopt;
    return CalculaIngresso(preco.asDouble(), quantidade.asDouble(), aliquota.asDouble(), mes);
}

namespace {

const char* nomeDaGrade(TipoIngresso tipo) {
    return tipo == TipoIngresso::Chancelado ? grade::IngressoChancelado : grade::IngressoConsumido;
}

// The exemption rate of the row's declared service, read as stored now: the
// exemption dialog changes it and then stores every consumed ticket again.
std::optional<double> aliquotaDoRegime(Tdtm& dtm, Cursor& ing) {
    auto st = dtm.DBZIM.prepared(
        "SELECT PC_ISEN_ISS FROM dado_fiscal_regime "
        "WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = ? AND NR_SERV = ?");
    int i = 1;
    // The five key fields are bound in the order of the placeholders above.
    for (const char* f : {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES", "TP_DF", "NR_SERV"}) st->bind(i++, ing.field(f));
    // Without a matching regime row, the service rate decides.
    if (!st->step()) return std::nullopt;
    return st->column(0).asDouble();
}

// The service's rate on the row's day; nullopt without a day or a period covering it.
std::optional<double> aliquotaDoServico(Tdtm& dtm, Cursor& ing) {
    auto dia = ing.field("DT_ING").asDate();
    if (!dia || !ServicoDisponivel(dtm, ing.asString("NR_SERV"), *dia)) return std::nullopt;
    return dtm.qryValidaServico.field("pc_iss_serv").asDouble();
}

void aplicaAliquotaConsumido(Tdtm& dtm, Cursor& ing) {
    ing.set("PC_ISS_ING", AliquotaIngressoConsumido(ing.asString("IN_SIT_ING"), aliquotaDoRegime(dtm, ing),
                                                    aliquotaDoServico(dtm, ing)));
}

bool situacaoValida(const std::string& situacao) { return situacao == "T" || situacao == "F"; }

// A whole-number field that is empty or not above zero.
bool semPositivo(Cursor& ing, const char* campo) { return ing.isNull(campo) || !(ing.asInt(campo) > 0); }

void diaMudou(Tdtm& dtm, Cursor& ing, TipoIngresso tipo, Fala& fala) {
    auto dia = ing.field("DT_ING").asDate();
    if (!dia) return;
    const std::string servico = ing.asString("NR_SERV");
    // A day outside the service's periods is warned about and then cleared, so the rate is never
    // taken for it.
    if (!ServicoDisponivel(dtm, servico, *dia)) {
        fala.avisa("DT_ING", MensagemServicoIndisponivel(servico));
        ing.set("DT_ING", Value());
        return;
    }
    // Authorised batches take the service rate directly; consumed tickets go through the situation
    // and the exemption.
    if (tipo == TipoIngresso::Chancelado) ing.set("PC_ISS_ING", dtm.qryValidaServico.field("pc_iss_serv").asDouble());
    else aplicaAliquotaConsumido(dtm, ing);
}

void verificaDia(Tdtm& dtm, Cursor& ing, Fala& fala) {
    if (ing.isNull("DT_ING")) fala.recusa("DT_ING", "O Dia deve ser preenchido!");
    const std::string servico = ing.asString("NR_SERV");
    // The date exists here, because recusa above throws on a null day.
    if (!ServicoDisponivel(dtm, servico, *ing.field("DT_ING").asDate()))
        fala.recusa("DT_ING", MensagemServicoIndisponivel(servico));
}

void verificaFinal(Cursor& ing, Fala& fala) {
    if (semPositivo(ing, "NR_FIM_ING")) fala.recusa("NR_FIM_ING", "O Número Final deve ser maior que zero!");
    // For example, an initial number of 10 with a final of 9 is refused.
    if (ing.asInt("NR_FIM_ING") < ing.asInt("NR_INI_ING"))
        fala.recusa("NR_FIM_ING", "O Número Final deve ser maior que o Número Inicial!");
}

void verificaQuantidade(Cursor& ing, Fala& fala) {
    if (semPositivo(ing, "QT_ING")) fala.recusa("QT_ING", "A Quantidade de Ingresso deve ser maior que zero!");
    // The range is inclusive: 101 through 200 allows up to 100 tickets, so a quantity of 101 is
    // refused.
    if (ing.asInt("NR_FIM_ING") - ing.asInt("NR_INI_ING") + 1 < ing.asInt("QT_ING"))
        fala.recusa("QT_ING", "A Quantidade de Ingresso não pode ser maior que o intervalo da numeração!");
}

void verificaChancelado(Tdtm& dtm, Cursor& ing, Fala& fala) {
    // The kind is stamped before any check, so each stored row carries the kind of the view it
    // came from.
    ing.set("TP_ING", "H");
    // The grid has no situation column: a batch authorised for sale is a
    // normal operation, and the declaration file carries "T" for it.
    if (ing.asString("IN_SIT_ING").empty()) ing.set("IN_SIT_ING", "T");
    verificaDia(dtm, ing, fala);
    if (semPositivo(ing, "NR_INI_ING")) fala.recusa("NR_INI_ING", "O Número Inicial deve ser maior que zero!");
    verificaFinal(ing, fala);
    verificaQuantidade(ing, fala);
    if (semPositivo(ing, "NR_GUIA_ING")) fala.recusa("NR_GUIA_ING", "O número da autorização deve ser preenchido!");
}

void verificaConsumido(Tdtm& dtm, Cursor& ing, Fala& fala) {
    ing.set("TP_ING", "C");
    verificaDia(dtm, ing, fala);
    // The rate is recomputed when storing, after the day has passed its check.
    aplicaAliquotaConsumido(dtm, ing);
    if (semPositivo(ing, "NR_INI_ING")) fala.recusa("NR_INI_ING", "O Número Inicial deve ser maior que zero");
    verificaFinal(ing, fala);
    if (!situacaoValida(ing.asString("IN_SIT_ING"))) fala.recusa("IN_SIT_ING", "Situação de ingresso inválida!");
    verificaQuantidade(ing, fala);
    if (ing.isNull("VL_ING") || !(ing.asDouble("VL_ING") > 0))
        fala.recusa("VL_ING", "O Preço de Ingresso deve ser maior que zero!");
}

}  // namespace

bool RegrasIngresso::setText(Cursor& ing, const std::string& field, const std::string& text) {
    auto mes = ing.field("DT_MES").asDate();
    if (field == "DT_ING" && mes) return EntraDia(ing, field, text, mes->monthText(), dtm_.session);
    return NormalizaTextoDigitado(ing, field, text);
}

void RegrasIngresso::change(Cursor& ing, const std::string& field) {
    Fala fala{dtm_.session, nomeDaGrade(tipo_)};
    if (field == "DT_ING") diaMudou(dtm_, ing, tipo_, fala);
    else if (field == "IN_SIT_ING" && tipo_ == TipoIngresso::Consumido) {
        if (!situacaoValida(ing.asString("IN_SIT_ING"))) fala.avisa("IN_SIT_ING", "Situação de ingresso inválida!");
        // Applied even after the warning, so an invalid situation still gets a rate.
        aplicaAliquotaConsumido(dtm_, ing);
    }
}

void RegrasIngresso::beforePost(Cursor& ing) {
    Fala fala{dtm_.session, nomeDaGrade(tipo_)};
    if (tipo_ == TipoIngresso::Chancelado) verificaChancelado(dtm_, ing, fala);
    else verificaConsumido(dtm_, ing, fala);
}

void RegrasIngresso::postError(Cursor&, const std::exception& error) {
    const char* prefixo = tipo_ == TipoIngresso::Chancelado ? "Ocorreu um erro na gravação do ingresso chancelado:"
                                                            : "Ocorreu um erro na gravação do ingresso consumido:";
    throw erro(prefixo + textOfFailure(error));
}

// The month is loaded by this lambda only when mes_ needs it.
IngressoConsumidoCalc::IngressoConsumidoCalc(Tdtm& dtm) : dtm_(dtm), mes_([&dtm] { return LeEntradasServicoNF(dtm); }) {}

void IngressoConsumidoCalc::calcFields(Cursor& ing) {
    Value base, iss;
    if (auto r = ImpostoDoIngresso(ing.field("VL_ING"), ing.field("QT_ING"), ing.field("PC_ISS_ING"),
                                   mes_.get({&dtm_.tblDeclaracao_Servico, &dtm_.tblDado_Fiscal}))) {
        // A row whose rate is 0 shows an ISS of 0 but an empty base.
        if (r->base) base = *r->base;
        iss = r->iss;
    }
    // Both cells are set on every call, so a row missing price, quantity or rate shows both empty.
    ing.setCalc("VL_BASE_ING", base);
    ing.setCalc("VL_ISS_ING", iss);
}

void AnexaRegrasIngresso(Tdtm& dtm) {
    dtm.tblIngressoChancelado.addRules(dtm.own<RegrasIngresso>(dtm, TipoIngresso::Chancelado));
    dtm.tblIngressoConsumido.addRules(dtm.own<RegrasIngresso>(dtm, TipoIngresso::Consumido));
    // The consumed view gets a second rules object just for the calculated fields.
    dtm.tblIngressoConsumido.addRules(dtm.own<IngressoConsumidoCalc>(dtm));
}

}  // namespace zim
