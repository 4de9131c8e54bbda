#pragma once
// The record rules of the public-entertainment tickets of a declared
// service: the authorised batches (tblIngressoChancelado, TP_ING "H") and
// the consumed tickets (tblIngressoConsumido, TP_ING "C"), two filtered
// views of the one table ingresso that follow the declared service. One
// rules class serves both kinds: the day is typed as a day number and
// checked against the service's periods, the consumed tickets carry the rate
// of their situation and of the service's exemption, the checks before a row
// is stored refuse it with the grid of its kind sent to the offending
// column, and the consumed view shows the base and ISS of each row.
#include <optional>
#include <string>

#include "records/nf_emitida_calc.h"
#include "store/cursor.h"
#include "store/per_master_row.h"

namespace zim {

class Tdtm;

enum class TipoIngresso { Chancelado, Consumido };

// The rate of a consumed ticket: 0 in situation "F"; otherwise the
// exemption rate of the declared service's special-regime row when it has
// one; otherwise the service's rate on the ticket's day (nullopt when no
// period of the service covers that day, which counts as 0).
double AliquotaIngressoConsumido(const std::string& situacao, std::optional<double> aliquotaRegime,
                                 std::optional<double> aliquotaServico);

// The base of a consumed row of `quantidade` tickets at `preco` with rate
// `aliquota` in a month as `mes` describes it: none at rate 0, 0 in a month
// of regime "F", the month's reduction applied otherwise, the whole value
// when the month is not stored. The exemption row plays no part here: for
// tickets it is the rate itself.
std::optional<double> BaseIngresso(double preco, double quantidade, double aliquota, const EntradasServicoNF& mes);

// The base and ISS due of a consumed row, as the grid and the totals show
// them: the ISS is the rate applied to the base (0 when there is none).
struct ImpostoIngresso {
    std::optional<double> base;
    double iss = 0;
};
ImpostoIngresso CalculaIngresso(double preco, double quantidade, double aliquota, const EntradasServicoNF& mes);

// The same from a row's VL_ING, QT_ING and PC_ISS_ING as stored: nothing
// unless all three are given.
std::optional<ImpostoIngresso> ImpostoDoIngresso(const Value& preco, const Value& quantidade, const Value& aliquota,
                                                 const EntradasServicoNF& mes);

class RegrasIngresso : public CursorRules {
public:
    RegrasIngresso(Tdtm& dtm, TipoIngresso tipo) : dtm_(dtm), tipo_(tipo) {}

    bool setText(Cursor& ing, const std::string& field, const std::string& text) override;
    void change(Cursor& ing, const std::string& field) override;
    void beforePost(Cursor& ing) override;
    void postError(Cursor& ing, const std::exception& error) override;

private:
    Tdtm& dtm_;
    TipoIngresso tipo_;
};

// VL_BASE_ING and VL_ISS_ING of tblIngressoConsumido, with the month read
// once per declared service rather than once per row a grid shows.
class IngressoConsumidoCalc : public CursorRules {
public:
    explicit IngressoConsumidoCalc(Tdtm& dtm);
    void calcFields(Cursor& ing) override;

private:
    Tdtm& dtm_;
    PerMasterRow<EntradasServicoNF> mes_;
};

// Attaches the ticket rules to both ticket views of the main module, and
// the calculated fields to the consumed one.
void AnexaRegrasIngresso(Tdtm& dtm);

}  // namespace zim
