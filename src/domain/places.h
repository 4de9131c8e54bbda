#pragma once
// Places of counterparts: a state code and a municipality text. Before the
// month of DataVigenciaVersao the municipality is one of the category texts
// and the state is not used; from that month on the pair must be a row of
// estado_municipio.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/date.h"

namespace zim {

class Cursor;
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

// In the municipality's own state the municipality is proposed at once: a
// row being edited, of a month that carries states, whose `campoEstado`
// holds EstadoAguaRoxa, gets MunicipioAguaRoxa in `campoMunicipio`. The
// grids run it when the municipality's column is entered and the record
// commands when they pass that column; the user may still type another.
// True when it changed the row.
bool PropoeMunicipioDoEstado(Cursor& linha, const char* campoEstado, const char* campoMunicipio, bool mesComEstado);

// The places a batch meets (a month analysed, a file imported), each
// looked up in the place table once as qryEstado_Municipio does: kept per
// distinct place, and the last one asked kept apart, as most documents of a
// month share their place with the one before.
class LocaisConhecidos {
public:
    explicit LocaisConhecidos(Database& db) : db_(db) {}
    // The state is in the place table.
    bool estadoExiste(const std::string& estado);
    // The state and municipality are a row together.
    bool localExiste(const std::string& estado, const std::string& municipio);

private:
    struct UltimoLocal {
        std::string estado, municipio;
        bool achou;
    };
    bool procuraLocal(std::optional<UltimoLocal>& ultimo, const std::string& estado, const std::string& municipio);
    bool procuraNaTabela(const std::string& estado, const std::string& municipio);

    Database& db_;
    std::unordered_map<std::string, bool> locais_;
    std::optional<UltimoLocal> ultimoEstado_, ultimoLocal_;
};

enum class ResultadoLocal {
    Valido,
    EstadoDesconhecido,  // a state is given and no estado_municipio row has it
    CategoriaInvalida,   // month before the cut-over, municipality not a category text
    ParDesconhecido,     // month from the cut-over on, the pair is not a row
};

// Checks a place for a month of incidence. Each record kind turns the outcome
// into its own message.
ResultadoLocal ValidaLocal(LocaisConhecidos& locais, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia);
ResultadoLocal ValidaLocal(Database& db, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia);
// The same through the main data module's connection.
ResultadoLocal ValidaLocal(Tdtm& dtm, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia);

// The states of the place table, in qryEstado's order, and the
// municipalities of one state, in qryMunicipio's order: what the grids'
// place columns offer.
std::vector<std::string> EstadosDaTabela(Tdtm& dtm);
std::vector<std::string> MunicipiosDoEstado(Tdtm& dtm, const std::string& estado);

}  // namespace zim
