#include "domain/places.h"

#include "base/globals.h"
#include "store/dtm.h"
#include "store/queries.h"

namespace zim {

namespace {

// qryEstado_Municipio compares both in upper case; "-1" looks the state up alone.
bool encontra(Query& qryEstado_Municipio, const std::string& estado, const std::string& municipio) {
    qryEstado_Municipio.setParam("sg_estado", estado);
    qryEstado_Municipio.setParam("nm_municipio", municipio);
    qryEstado_Municipio.open();
    bool found = !qryEstado_Municipio.isEmpty();
    qryEstado_Municipio.close();
    return found;
}

ResultadoLocal valida(Query& qryEstado_Municipio, const std::string& estado, const std::string& municipio,
                      const Date& mesIncidencia) {
    if (!estado.empty() && !encontra(qryEstado_Municipio, estado, "-1")) return ResultadoLocal::EstadoDesconhecido;
    if (!LocalComEstado(mesIncidencia))
        return CategoriaDeLocal(municipio) ? ResultadoLocal::Valido : ResultadoLocal::CategoriaInvalida;
    // "-1" would make the look-up test the state alone; it names no municipality.
    bool conhecido = municipio != "-1" && encontra(qryEstado_Municipio, estado, municipio);
    return conhecido ? ResultadoLocal::Valido : ResultadoLocal::ParDesconhecido;
}

}  // namespace

bool CategoriaDeLocal(const std::string& municipio) {
    return municipio == MunicipioAguaRoxa || municipio == MunicipioAguaRoxaSemAcento || ForaDoMunicipio(municipio);
}

bool ForaDoMunicipio(const std::string& municipio) {
    return municipio == OutrosMunicipios || municipio == OutrosMunicipiosSemAcento || municipio == Exterior;
}

bool LocalComEstado(const Date& mesIncidencia) { return mesIncidencia >= *Date::fromDisplay(DataVigenciaVersao); }

ResultadoLocal ValidaLocal(Database& db, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia) {
    Query qryEstado_Municipio(db, "qryEstado_Municipio", sql::qryEstado_Municipio);
    return valida(qryEstado_Municipio, estado, municipio, mesIncidencia);
}

ResultadoLocal ValidaLocal(Tdtm& dtm, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia) {
    return valida(dtm.qryEstado_Municipio, estado, municipio, mesIncidencia);
}

namespace {
std::vector<std::string> colunaDaConsulta(Query& q, const char* coluna) {
    std::vector<std::string> valores;
    q.close();
    q.open();
    for (q.first(); !q.eof(); q.next()) valores.push_back(q.field(coluna).asString());
    q.close();
    return valores;
}
}  // namespace

std::vector<std::string> EstadosDaTabela(Tdtm& dtm) { return colunaDaConsulta(dtm.qryEstado, "sg_estado"); }

std::vector<std::string> MunicipiosDoEstado(Tdtm& dtm, const std::string& estado) {
    dtm.qryMunicipio.setParam("sg_estado", estado);
    return colunaDaConsulta(dtm.qryMunicipio, "nm_municipio");
}

}  // namespace zim
