/*
 * Builds the state and municipality pick lists shared by the invoice and document grids from the
 * place table, and picks the series help text by document type.
 */
#include "records/ui/grid_lists.h"

#include "domain/places.h"

namespace zim {

namespace {
QString u(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QStringList ListaDeEstados(Tdtm& dtm) {
    // EstadoAguaRoxa goes first and is skipped in the loop, so it appears exactly once.
    QStringList l{u(EstadoAguaRoxa)};
    for (const std::string& e : EstadosDaTabela(dtm))
        if (e != EstadoAguaRoxa) l << u(e);
    return l;
}

QStringList ListaDeMunicipios(Tdtm& dtm, const std::string& estado, bool mesComEstado) {
    // Before places carry a state the list is fixed at three entries, whatever estado holds, and
    // the table is not read.
    if (!mesComEstado) return {u(MunicipioAguaRoxa), u(OutrosMunicipios), u(Exterior)};
    QStringList l;
    if (estado == EstadoAguaRoxa) l << u(MunicipioAguaRoxa);
    for (const std::string& m : MunicipiosDoEstado(dtm, estado))
        if (m != MunicipioAguaRoxa) l << u(m);
    return l;
}

QString DicaDaSerie(const std::string& tipo) {
    // Any type whose first letter is 'M' takes the first text. "NFS" and every other type, the
    // empty one included, fall through to the tests below.
    if (!tipo.empty() && tipo[0] == 'M')
        return u("Informe a série e subsérie conforme a legislação vigente. Caso não haja série nem subsérie, "
                 "digite \"-\" (sem série).");
    if (tipo == "NFS")
        return u("Informe conjuntamente a série e a subsérie, quando houver. Escolha a série inicial no próprio "
                 "campo.");
    return u("Informe conjuntamente a série e a subsérie, quando houver. Caso não haja série nem subsérie, "
             "digite \"-\" (sem série).");
}

}  // namespace zim
