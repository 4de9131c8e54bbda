#pragma once
// What happens to a text typed into a cell of the document grids before it
// reaches the record: normalisation of codes and names, and the day number
// that stands for a date of the month of incidence. The routines here are
// meant for the set-text events (CursorRules::setText) of the main data
// module's views.
#include <optional>
#include <string>
#include <string_view>

#include "base/date.h"

namespace zim {

class AppSession;
class Cursor;

// Removes leading and trailing blanks and control characters.
std::string AparaTexto(std::string_view texto);
// Turns a to z into A to Z and leaves every other character, accented
// letters included, as typed.
std::string MaiusculasAZ(std::string_view texto);

enum class Normalizacao { Nenhuma, Maiusculas, AparaEMaiusculas };

// How a field of a view of the main data module is normalised when typed.
Normalizacao NormalizacaoDoCampo(const std::string& visao, const std::string& campo);
std::string Normaliza(std::string_view texto, Normalizacao normalizacao);

// For a field with a normalisation: stores the normalised text (the cursor
// cuts it to the field's width and drops trailing blanks) and returns true.
// Other fields are left to the cursor: false.
bool NormalizaTextoDigitado(Cursor& visao, const std::string& campo, const std::string& texto);

// The date that a typed day number stands for in a month of incidence given
// as "MM/yyyy"; nullopt when it is no day of that month.
std::optional<Date> DiaDoMes(const std::string& dia, const std::string& mesIncidencia);

// Day entry of DT_EMIS_NF (tblNF_emitida), DT_ING (tblIngressoChancelado,
// tblIngressoConsumido) and DT_EMIS_DOC (tblDocumento_recebido). An empty
// text changes nothing; a day that is not in the month shows "Dia inválido!"
// (an error box captioned "ATENÇÃO" for invoices, a warning otherwise), asks
// the view's grid to return to the day column and keeps the previous date;
// any other day is stored. Returns true when the field is a day field of
// one of these views (the text was handled), false otherwise.
bool EntraDia(Cursor& visao, const std::string& campo, const std::string& texto, const std::string& mesIncidencia,
              AppSession& session);

// Full date entry of DT_EMIS_DED (both deduction views), typed as
// dd/mm/yyyy through the mask "99/99/9999": a text with no digit clears the
// date; a text that is no date shows the warning "Dia inválido!", asks the
// view's grid to return to the date column and keeps the previous date.
// Returns true when the field is a full-date field of one of these views.
bool EntraData(Cursor& visao, const std::string& campo, const std::string& texto, AppSession& session);

}  // namespace zim
