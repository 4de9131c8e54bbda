/*
 * Looks places up in estado_municipio and grades them against the month's cut-over.
 * LocaisConhecidos answers from the last pair asked, then from a map of earlier answers, and only
 * then runs qryEstado_Municipio. ValidaLocal tests the state, then picks the category test or the
 * pair look-up by month. The Database and Tdtm overloads build a fresh LocaisConhecidos on each
 * call, so nothing is kept between them.
 */
#include "domain/places.h"

#include "base/globals.h"
#include "store/dtm.h"
#include "store/queries.h"

namespace zim {

namespace {

// Place look-ups are kept per distinct place; a month typed with thousands of
// different places only reads them again.
constexpr size_t kLocaisGuardados = 4096;

}  // namespace

bool LocaisConhecidos::procuraLocal(std::optional<UltimoLocal>& ultimo, const std::string& estado,
                                    const std::string& municipio) {
    if (ultimo && ultimo->estado == estado && ultimo->municipio == municipio) return ultimo->achou;
    const bool achou = procuraNaTabela(estado, municipio);
    ultimo = UltimoLocal{estado, municipio, achou};
    return achou;
}

// qryEstado_Municipio compares both in upper case; "-1" looks the state up alone.
bool LocaisConhecidos::procuraNaTabela(const std::string& estado, const std::string& municipio) {
    // The 0x1f separator keeps ("A", "BC") and ("AB", "C") apart as keys.
    std::string chave = estado + '\x1f' + municipio;
    auto it = locais_.find(chave);
    if (it != locais_.end()) return it->second;
    auto st = db_.prepared(sql::qryEstado_Municipio);
    st->bind("sg_estado", estado);
    st->bind("nm_municipio", municipio);
    bool achou = st->step();
    // When full, the map is emptied whole, so it never holds more than 4096 entries, and later
    // misses run the query again.
    if (locais_.size() >= kLocaisGuardados) locais_.clear();
    locais_.emplace(std::move(chave), achou);
    return achou;
}

// States have their own last-asked slot, so checking a state does not displace the last pair asked
// by localExiste.
bool LocaisConhecidos::estadoExiste(const std::string& estado) { return procuraLocal(ultimoEstado_, estado, "-1"); }

bool LocaisConhecidos::localExiste(const std::string& estado, const std::string& municipio) {
    // "-1" would make the query test the state alone; it names no municipality.
    return municipio != "-1" && procuraLocal(ultimoLocal_, estado, municipio);
}

ResultadoLocal ValidaLocal(LocaisConhecidos& locais, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia) {
    // An empty state skips the state test. Before the cut-over, state "" with "EXTERIOR" gives
    // Valido; from the cut-over on, the same place depends on the pair look-up.
    if (!estado.empty() && !locais.estadoExiste(estado)) return ResultadoLocal::EstadoDesconhecido;
    if (!LocalComEstado(mesIncidencia))
        return CategoriaDeLocal(municipio) ? ResultadoLocal::Valido : ResultadoLocal::CategoriaInvalida;
    return locais.localExiste(estado, municipio) ? ResultadoLocal::Valido : ResultadoLocal::ParDesconhecido;
}

bool CategoriaDeLocal(const std::string& municipio) {
    return municipio == MunicipioAguaRoxa || municipio == MunicipioAguaRoxaSemAcento || ForaDoMunicipio(municipio);
}

bool PropoeMunicipioDoEstado(Cursor& linha, const char* campoEstado, const char* campoMunicipio, bool mesComEstado) {
    // Any other municipality, typed or empty, is replaced; one already equal returns false without
    // touching the row.
    if (!mesComEstado || !linha.inEdit() || linha.asString(campoEstado) != EstadoAguaRoxa ||
        linha.asString(campoMunicipio) == MunicipioAguaRoxa)
        return false;
    linha.set(campoMunicipio, MunicipioAguaRoxa);
    return true;
}

bool ForaDoMunicipio(const std::string& municipio) {
    return municipio == OutrosMunicipios || municipio == OutrosMunicipiosSemAcento || municipio == Exterior;
}

// The dereference needs DataVigenciaVersao to parse as a display date.
bool LocalComEstado(const Date& mesIncidencia) { return mesIncidencia >= *Date::fromDisplay(DataVigenciaVersao); }

ResultadoLocal ValidaLocal(Database& db, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia) {
    LocaisConhecidos locais(db);
    return ValidaLocal(locais, estado, municipio, mesIncidencia);
}

ResultadoLocal ValidaLocal(Tdtm& dtm, const std::string& estado, const std::string& municipio,
                           const Date& mesIncidencia) {
    return ValidaLocal(dtm.DBZIM, estado, municipio, mesIncidencia);
}

namespace {
std::vector<std::string> colunaDaConsulta(Query& q, const char* coluna) {
    std::vector<std::string> valores;
    // Closing first makes open run the query again, so a parameter set just before takes effect;
    // the query is left closed.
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
