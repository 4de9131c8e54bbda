/*
 * Reads the ticket exemption rate from PC_ISEN_ISS in the service's regime row and writes it back.
 * ConfirmaIsencaoBilhetes either deletes that row, falling back to the service's own rate, or
 * stores the typed rate in it. It then rewrites every consumed ticket with the resulting rate.
 * regimeDoServico opens the regime view when it is closed.
 */
#include "records/ticket_exemption.h"

#include "base/errors.h"
#include "base/format.h"
#include "base/prompter.h"
#include "domain/services.h"
#include "store/dtm.h"

namespace zim {

namespace {

// The regime flags a newly appended row receives as "N".
const char* const kFlags[] = {"IN_REG_CONS_NF", "IN_REG_ECF", "IN_REG_CCM_CENTRA", "IN_REG_AUT"};

Cursor& regimeDoServico(Tdtm& dtm) {
    Cursor& r = dtm.tblDado_Fiscal_Regime;
    if (!r.active()) r.open();
    return r;
}

// The service's rate on the first day of the month; 0 when no period covers it.
double aliquotaDoServico(Tdtm& dtm) {
    Cursor& df = dtm.tblDado_Fiscal;
    const auto mes = df.field("DT_MES").asDate();
    // With no month date, or no service period covering it, the rate is 0.
    if (!mes || !ServicoDisponivel(dtm, df.asString("NR_SERV"), *mes)) return 0;
    return dtm.qryValidaServico.field("pc_iss_serv").asDouble();
}

// Every consumed ticket of the service stored again with `aliquota`; its
// checks set the rate of the consumed-ticket rule once more.
void reaplicaAliquota(Tdtm& dtm, double aliquota) {
    Cursor& ing = dtm.tblIngressoConsumido;
    if (!ing.active()) ing.open();
    // Each ticket is edited and posted in turn; an erro from a post stops the loop and reaches the
    // caller.
    ing.checkBrowseMode();
    for (ing.first(); !ing.eof(); ing.next()) {
        ing.edit();
        ing.set("PC_ISS_ING", aliquota);
        ing.post();
    }
}

}  // namespace

std::optional<std::string> IsencaoGravadaBilhetes(Tdtm& dtm) {
    Cursor& r = regimeDoServico(dtm);
    if (r.isEmpty()) return std::nullopt;
    // A row with a null rate gives an empty string, unlike a missing row, which gives nullopt.
    return r.isNull("PC_ISEN_ISS") ? std::string() : formatDecimal(r.asDouble("PC_ISEN_ISS"));
}

bool ConfirmaIsencaoBilhetes(Tdtm& dtm, Prompter& prompter, const std::string& texto) {
    Cursor& r = regimeDoServico(dtm);
    double aliquota = 0;
    if (texto == SemIsencaoParcial) {
        // Removing deletes the whole regime row, its regime flags included.
        if (!r.isEmpty()) r.remove();
        aliquota = aliquotaDoServico(dtm);
    } else {
        const std::optional<double> digitada = parseDecimal(texto);
        // The rate must be a number from 0 to 100 with at most two decimals: "12.5" passes,
        // "12.345" or "100.01" fail.
        if (!digitada || *digitada < 0 || *digitada > 100 || decimalPlaces(texto) > 2) {
            prompter.error("Alíquota inválida!");
            return false;
        }
        if (r.isEmpty()) {
            r.append();
            for (const char* f : kFlags) r.set(f, "N");
        } else {
            r.edit();
        }
        r.set("PC_ISEN_ISS", *digitada);
        r.post();
        aliquota = *digitada;
    }
    // By this point the regime row has already been posted or removed, even if a ticket then
    // fails.
    try {
        reaplicaAliquota(dtm, aliquota);
    } catch (const erro& e) {
        prompter.error(e.what());
        return false;
    }
    return true;
}

}  // namespace zim
