#pragma once
// What the invoice and document grids offer alike: the state and
// municipality pick lists of the place columns, and the status-bar help of
// the series column.
#include <QString>
#include <QStringList>
#include <string>

namespace zim {

class Tdtm;

// "ZR" first, then every other state of the place table.
QStringList ListaDeEstados(Tdtm& dtm);
// The municipalities of `estado` ("ÁGUA ROXA" first in "ZR", left out
// elsewhere); before places carry a state, the three place categories.
QStringList ListaDeMunicipios(Tdtm& dtm, const std::string& estado, bool mesComEstado);
// The help of the series column for a document of `tipo` (not a coupon).
QString DicaDaSerie(const std::string& tipo);

}  // namespace zim
