#pragma once
// Availability and rate of a service or collection code on a date, and the
// calculated fields of the report query qryDado_Fiscal.
#include <string>

#include "base/date.h"

namespace zim {

class Query;
class Tdtm;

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
