#pragma once
// Availability and rate of a service or collection code on a date, and the
// calculated fields of the report query qryDado_Fiscal.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/date.h"

namespace zim {

class Database;
class Query;
class Tdtm;
class Value;

// A period of a service code in servico_detalhe.
struct PeriodoDeServico {
    Date inicio;
    std::optional<Date> fim;
    double pcIss = 0;
    std::string tpServ;
    bool cobre(const Date& dia) const { return inicio <= dia && (!fim || *fim >= dia); }
};

// The service periods of the codes a batch meets (a month analysed, a file
// imported), each code read from the store once: the same answers as
// qryValidaServico at the cost of a map look-up per document.
class PeriodosDeServico {
public:
    explicit PeriodosDeServico(Database& db) : db_(db) {}
    // qryValidaServico: the first period, by start, of a code of the service
    // table that covers `dia`; none for a null day.
    std::optional<PeriodoDeServico> servicoValido(const std::string& codigo, const Value& dia);
    std::optional<PeriodoDeServico> servicoValido(const std::string& codigo, const Date& dia);
    // The service-period table alone (the code need not be in servico): the
    // first period of the code valid on `dia`.
    std::optional<PeriodoDeServico> periodoDoDetalhe(const std::string& codigo, const Date& dia);

private:
    struct Codigo {
        bool noServico = false;
        std::vector<PeriodoDeServico> periodos;  // by start
    };
    const Codigo& codigo(const std::string& nrServ);

    Database& db_;
    std::unordered_map<std::string, Codigo> codigos_;
};

// Opens qryValidaServico with the code and the date. True when a period of
// the code covers the date; the query then stays open on that period, so
// pc_iss_serv (the ISS rate), dt_venc_serv (the due day), in_isen_serv and
// tp_serv can be read from it by the rules that follow.
bool ServicoDisponivel(Tdtm& dtm, const std::string& codigo, const Date& data);
// The same over any query with the text of qryValidaServico.
bool ServicoDisponivel(Query& qryValidaServico, const std::string& codigo, const Date& data);

// "O servico {codigo} não está disponível para esta data!"
std::string MensagemServicoIndisponivel(const std::string& codigo);
// "O código de recolhimento {codigo} não está disponível para esta data!"
std::string MensagemRecolhimentoIndisponivel(const std::string& codigo);

// Calculated fields of one row of qryDado_Fiscal: mes_ano ("MM/yyyy") and,
// while the session is in ModoRelatorio, TP_REG_DS with the caption of the
// month's regime.
void qryDado_FiscalCalcFields(Tdtm& dtm, Query& qryDado_Fiscal);

}  // namespace zim
