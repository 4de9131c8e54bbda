/*
 * Builds the grid of documents taken over dtm.tblDocumento_recebido from a fixed list of column
 * specs. Pick lists are lambdas that run when a cell's editor opens; the series and municipality
 * lists read the current row through view(). The grid's columnHelp is wired to
 * AtualizaColunaDocumento, which sends status-bar help by column and, on the municipality column,
 * adjusts the state column and proposes a municipality. Whether places carry a state comes from
 * the session's current incidence month.
 */
#include "records/ui/document_grid.h"

#include "base/session.h"
#include "domain/grids.h"
#include "domain/places.h"
#include "records/ui/grid_lists.h"
#include "domain/vocabularies.h"
#include "store/dtm.h"

namespace zim {

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString u(const std::string& s) { return QString::fromStdString(s); }

constexpr Qt::Alignment kDireita = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

GradeDocumento_recebido::GradeDocumento_recebido(Tdtm& dtm, QWidget* parent)
    : RecordGrid(
          dtm.session, dtm.tblDocumento_recebido,
          {
              {.title = "Dia", .field = "DT_EMIS_DOC", .width = 32, .dayOnly = true},
              {.title = "Tipo", .field = "TP_DOC", .width = 52,
               .pickList =
                   [] {
                       QStringList l;
                       // One entry for each legend of TiposDocumento, in the order that list
                       // gives.
                       for (const auto& t : TiposDocumento()) l << u(t.legenda);
                       return l;
                   }},
              {.title = u("Série"), .field = "TP_SERIE_DOC", .width = 46,
               .pickList =
                   [this] {
                       QStringList l;
                       // The offered series depend on the current row's TP_DOC, so changing the
                       // type changes the list the next time the editor opens.
                       for (const std::string& s : SeriesOferecidasNF(view().asString("TP_DOC"))) l << u(s);
                       return l;
                   }},
              {.title = u("Número"), .field = "NR_DOC", .width = 62, .acceptedKeys = QStringLiteral("0123456789"),
               .alignment = kDireita},
              {.title = "Valor do docto. ", .field = "VL_DOC", .width = 112,
               .acceptedKeys = QStringLiteral("0123456789,."), .alignment = kDireita},
              {.title = u("Cód. de Recolhimento"), .field = "NR_SERV_DOC", .width = 150, .ellipsis = true},
              {.title = u("Base de Cálculo"), .field = "VL_BASE_DOC", .width = 112, .alignment = kDireita},
              {.title = u("Alíq. (%)"), .field = "PC_ISS_RET", .width = 60, .readOnly = true, .alignment = kDireita},
              {.title = "ISS Retido", .field = "VL_ISS_RET", .width = 80, .alignment = kDireita},
              {.title = "CNPJ/CPF Prestador", .field = "CD_CNPJ_CPF_PRES", .width = 140,
               .pickList = [] { return QStringList{QString(), u("MESMO CNPJ/CPF - (exemplo: SCP)")}; }},
              {.title = "Estado Prestador", .field = "SG_ESTADO_DOC", .width = 110,
               .pickList = [this] { return listaDeEstados(); }},
              {.title = u("Município Prestador"), .field = "NM_MUNI_DOC", .width = 170,
               .pickList = [this] { return listaDeMunicipios(); }},
              {.title = u("Observação"), .field = "DC_OBS_DOC", .width = 200},
          },
          grade::Documento_recebido, parent),
      dtm_(dtm) {
    // The base grid calls this as the column help, which keeps the help text in step with the
    // current cell.
    columnHelp = [this] { AtualizaColunaDocumento(); };
}

bool GradeDocumento_recebido::mesComEstado() const {
    // With no current month the result is false, which hides the state column and reduces the
    // municipality list to the three place categories.
    auto mes = dtm_.session.selection.MesIncidenciaAtual;
    return mes && LocalComEstado(*mes);
}

QStringList GradeDocumento_recebido::listaDeEstados() const { return ListaDeEstados(dtm_); }

QStringList GradeDocumento_recebido::listaDeMunicipios() const {
    return ListaDeMunicipios(dtm_, view().asString("SG_ESTADO_DOC"), mesComEstado());
}

void GradeDocumento_recebido::mostraEstadoDoMes() { setFieldHidden("SG_ESTADO_DOC", !mesComEstado()); }

void GradeDocumento_recebido::AtualizaColunaDocumento() {
    QString dica;
    Cursor& doc = view();
    const std::string campo = currentField();
    // With no active row the type is empty, so DicaDaSerie returns its general text.
    const std::string tipo = doc.active() ? doc.asString("TP_DOC") : std::string();
    if (campo == "TP_SERIE_DOC") {
        dica = DicaDaSerie(tipo);
    } else if (campo == "CD_CNPJ_CPF_PRES") {
        dica = u("Informe o CNPJ ou CPF sem pontos ou traços");
    } else if (campo == "NM_MUNI_DOC" && dtm_.session.selection.MesIncidenciaAtual) {
        mostraEstadoDoMes();
        PropoeMunicipioDoEstado(doc, "SG_ESTADO_DOC", "NM_MUNI_DOC", mesComEstado());
    }
    // Any other column sends an empty text, which clears the previous help. Nothing is sent when
    // mostraDica is unset.
    if (mostraDica) mostraDica(dica);
}

}  // namespace zim
