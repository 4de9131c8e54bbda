#pragma once
// The tax of an issued invoice: its ISS rate, and the base and ISS due that
// the invoice view shows as calculated fields. Pure functions of the
// invoice's values and of its month and declared service, so they can be
// checked without a data folder; NF_emitidaCalc puts them on the view.
#include <memory>
#include <optional>
#include <string>

#include "store/cursor.h"
#include "store/per_master_row.h"

namespace zim {

class Tdtm;

// The rate of an invoice: 0 for an "NFS" of series C or D, an "NFSS" of
// series C, and the situations "C", "I" and "F"; otherwise the rate of the
// declared service on the issue date.
double AliquotaNF(const std::string& tipo, const std::string& serie, const std::string& situacao,
                  double aliquotaServico);

// What the month and the declared service bring to an invoice's tax. An
// absent month or regime row counts as no reduction and no exemption.
struct EntradasServicoNF {
    bool mesEncontrado = false;
    std::string regime;        // TP_REG_DS of the month
    double reducao = 0;        // PC_RED_ISS of the month
    bool regimeServico = false;  // the declared service has a dado_fiscal_regime row
    double isencao = 0;        // its PC_ISEN_ISS
};

struct ValoresNF {
    double vlNf = 0;      // VL_NF
    double vlTotDed = 0;  // VL_TOT_DED, the total of the invoice's deductions
    double pcIss = 0;     // PC_ISS_NF
    std::string situacao;  // IN_SIT_NF
    double vlIssTom = 0;  // VL_ISS_TOM
};

struct BaseEIssNF {
    double base = 0;  // VL_BASE_NF
    double iss = 0;   // VL_ISS_NF
};

// Not cut to cents: the grid shows two decimals and the totals cut their sums.
BaseEIssNF CalculaNF(const ValoresNF& nota, const EntradasServicoNF& servico);

// The month's and the declared service's inputs as stored, for the declared
// service the main module's invoice view follows.
EntradasServicoNF LeEntradasServicoNF(Tdtm& dtm);

// The calculated fields VL_TOT_DED, VL_BASE_NF and VL_ISS_NF of tblNF_emitida,
// and NR_NF_FINAL while the session is in ModoRelatorio (NumeroFinalNF).
// The month's and service's inputs are read once per declared service (and
// again when either is written), not once per row a grid shows.
class NF_emitidaCalc : public CursorRules {
public:
    explicit NF_emitidaCalc(Tdtm& dtm);
    void calcFields(Cursor& nf) override;

private:
    double totalDeducoes(Cursor& nf);
    Tdtm& dtm_;
    PerMasterRow<EntradasServicoNF> entradas_;
};

// Attaches NF_emitidaCalc to the main module's invoice view.
void AnexaCalculoNF_emitida(Tdtm& dtm);

}  // namespace zim
