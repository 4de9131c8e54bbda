#pragma once
// Places of counterparts: a state code and a municipality text. Before the
// month of DataVigenciaVersao the municipality is one of the category texts
// and the state is not used; from that month on the pair must be a row of
// estado_municipio.
#include <string>
#include <vector>

#include "base/date.h"

namespace zim {

class Database;
class Tdtm;

inline constexpr const char* MunicipioAguaRoxa = "ÁGUA ROXA";
inline constexpr const char* MunicipioAguaRoxaSemAcento = "AGUA ROXA";
inline constexpr const char* OutrosMunicipios = "OUTROS MUNICÍPIOS";
inline constexpr const char* OutrosMunicipiosSemAcento = "OUTROS MUNICIPIOS";
inline constexpr const char* Exterior = "EXTERIOR";
inline constexpr const char* EstadoAguaRoxa = "ZR";

// One of the five category texts above (compared as stored).
bool CategoriaDeLocal(const std::string& municipio);
// "OUTROS MUNICÍPIOS", "OUTROS MUNICIPIOS" or "EXTERIOR".
bool ForaDoMunicipio(const std::string& municipio);

// True when the month of incidence carries states in its places.
bool LocalComEstado(const Date& mesIncidencia);

enum class ResultadoLocal {
    Valido,
    EstadoDesconhecido,  // a state is given and no estado_municipio row has it
    CategoriaInvalida,   // month before the cut-over, municipality not a category text
    ParDesconhecido,     // month from the cut-over on, the pair is not a row
};

// Checks a place for a month of incidence. Each record kind turns the outcome
// into its own message.
ResultadoLocal ValidaLocal(Database& db, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia);
// The same through the main data module's qryEstado_Municipio.
ResultadoLocal ValidaLocal(Tdtm& dtm, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia);

// The states of the place table, in qryEstado's order, and the
// municipalities of one state, in qryMunicipio's order: what the grids'
// place columns offer.
std::vector<std::string> EstadosDaTabela(Tdtm& dtm);
std::vector<std::string> MunicipiosDoEstado(Tdtm& dtm, const std::string& estado);

}  // namespace zim
