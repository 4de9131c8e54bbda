/*
 * Builds the invoice grid over dtm.tblNF_emitida. colunasNF takes the four row-dependent pick
 * lists as functions, so the constructor can hand in lambdas over its own members, and each list
 * is evaluated when its editor opens. Entering the grid clears the status text and re-evaluates
 * Complemento, and columnHelp does the same re-evaluation before sending per-column help.
 * mostraColunasISS and mostraEstadoDoMes hide or show columns by field name.
 */
#include "records/ui/invoice_grid.h"

#include "base/session.h"
#include "domain/counterparts.h"
#include "domain/grids.h"
#include "domain/places.h"
#include "records/ui/grid_lists.h"
#include "domain/vocabularies.h"
#include "records/nf_emitida_rules.h"
#include "store/dtm.h"

namespace zim {

namespace {

QString u(const std::string& s) { return QString::fromStdString(s); }

// Keeps only the legend of each item, in the input order.
QStringList legendas(const std::vector<CodigoLegenda>& itens) {
    QStringList l;
    for (const auto& i : itens) l << u(i.legenda);
    return l;
}

constexpr Qt::Alignment kDireita = Qt::AlignRight | Qt::AlignVCenter;
const QString kDigitos = QStringLiteral("0123456789");

// The series, situation, state and municipality lists come in as functions because each one reads
// the grid's current row or the month's rules when it runs.
std::vector<ColumnSpec> colunasNF(std::function<QStringList()> series, std::function<QStringList()> situacoes,
                                  std::function<QStringList()> estados, std::function<QStringList()> municipios) {
    return {
        {.title = "Dia", .field = "DT_EMIS_NF", .width = 32, .acceptedKeys = kDigitos, .dayOnly = true},
        {.title = "Tipo", .field = "TP_NF", .width = 52,
         .pickList = [] { return legendas(TiposNotaFiscal()); }},
        {.title = u("Série"), .field = "TP_SERIE_NF", .width = 46, .pickList = std::move(series)},
        {.title = u("Número"), .field = "NR_NF", .width = 62, .alignment = kDireita},
        {.title = u("Situação"), .field = "IN_SIT_NF", .width = 66, .pickList = std::move(situacoes)},
        {.title = "Valor da Nota", .field = "VL_NF", .width = 100, .alignment = kDireita},
        {.title = u("Valor de Deduções"), .field = "VL_TOT_DED", .width = 128, .readOnly = true, .ellipsis = true,
         .alignment = kDireita},
        {.title = u("Base Cálculo"), .field = "VL_BASE_NF", .width = 96, .readOnly = true, .alignment = kDireita},
        {.title = u("Alíq. (%)"), .field = "PC_ISS_NF", .width = 66, .readOnly = true, .alignment = kDireita},
        {.title = "ISS Devido", .field = "VL_ISS_NF", .width = 80, .readOnly = true, .alignment = kDireita},
        {.title = "ISS Retido Tomador", .field = "VL_ISS_TOM", .width = 136, .alignment = kDireita},
        {.title = "CNPJ/CPF Tomador", .field = "CD_CNPJ_CPF_TOM", .width = 130, .acceptedKeys = kDigitos,
         .pickList = [] {
             // Three fixed choices: an empty entry, the same-CNPJ/CPF choice and the no-CNPJ/CPF
             // choice.
             return QStringList{QString(), u("MESMO CNPJ/CPF - (exemplo: SCP)"),
                                u("NÃO POSSUI     - o tomador não possui CNPJ/CPF")};
         }},
        {.title = "Estado Tomador", .field = "SG_ESTADO_NF", .width = 110, .pickList = std::move(estados)},
        {.title = u("Município Tomador"), .field = "NM_MUNI_NF", .width = 170, .pickList = std::move(municipios)},
        {.title = u("Observação"), .field = "DC_OBS_NF", .width = 200},
    };
}

}  // namespace

GradeNF_emitida::GradeNF_emitida(Tdtm& dtm, QWidget* parent)
    : RecordGrid(dtm.session, dtm.tblNF_emitida,
                 colunasNF([this] { return listaDeSeries(); }, [this] { return listaDeSituacoes(); },
                           [this] { return listaDeEstados(); }, [this] { return listaDeMunicipios(); }),
                 grade::NF_emitida, parent),
      dtm_(dtm) {
    // The column help and the enter handler both end up in atualizaComplemento, so Complemento
    // follows the current row.
    columnHelp = [this] { AtualizaColunaNF(); };
    onEnter = [this] { grdNF_emitidaEnter(); };
}

bool GradeNF_emitida::mesComEstado() const {
    // No current month gives false, so the state column hides and the municipality list falls back
    // to the three place categories.
    auto mes = dtm_.session.selection.MesIncidenciaAtual;
    return mes && LocalComEstado(*mes);
}

QStringList GradeNF_emitida::listaDeSeries() const {
    QStringList l;
    for (const std::string& s : SeriesOferecidasNF(view().asString("TP_NF"))) l << u(s);
    return l;
}

QStringList GradeNF_emitida::listaDeSituacoes() const {
    // With no active declarant record TP_DEC is empty, and SituacoesNF receives an empty string.
    const std::string tpDec = dtm_.tblDeclarante.active() ? dtm_.tblDeclarante.asString("TP_DEC") : std::string();
    return legendas(SituacoesNF(view().asString("TP_NF"), tpDec));
}

QStringList GradeNF_emitida::listaDeEstados() const { return ListaDeEstados(dtm_); }

QStringList GradeNF_emitida::listaDeMunicipios() const {
    return ListaDeMunicipios(dtm_, view().asString("SG_ESTADO_NF"), mesComEstado());
}

void GradeNF_emitida::grdNF_emitidaEnter() {
    // Entering the grid blanks the status bar before the first cell's help arrives.
    if (mostraDica) mostraDica(QString());
    atualizaComplemento();
}

void GradeNF_emitida::atualizaComplemento() {
    Cursor& nf = view();
    // Complemento is enabled only for an active, non-empty view whose type, series and situation
    // pass ComplementoAplicavel. Nothing happens when the callback is unset.
    if (habilitaComplemento)
        habilitaComplemento(nf.active() && !nf.isEmpty() &&
                            ComplementoAplicavel(nf.asString("TP_NF"), nf.asString("TP_SERIE_NF"),
                                                 nf.asString("IN_SIT_NF")));
}

void GradeNF_emitida::mostraEstadoDoMes() { setFieldHidden("SG_ESTADO_NF", !mesComEstado()); }

void GradeNF_emitida::mostraColunasISS(bool visiveis) {
    // All five tax columns are hidden or shown together.
    for (const char* f : {"VL_TOT_DED", "VL_BASE_NF", "PC_ISS_NF", "VL_ISS_NF", "VL_ISS_TOM"})
        setFieldHidden(f, !visiveis);
}

void GradeNF_emitida::AtualizaColunaNF() {
    atualizaComplemento();  // the row may have been stored or moved
    QString dica;
    Cursor& nf = view();
    const std::string campo = currentField();
    const std::string tipo = nf.active() ? nf.asString("TP_NF") : std::string();
    if (campo == "TP_SERIE_NF") {
        // Coupons ("CF") get their own series text; every other type goes to the shared
        // DicaDaSerie.
        dica = tipo == "CF" ? u(DicaSerieCupomFiscal) : DicaDaSerie(tipo);
    } else if (campo == "NR_NF") {
        // Coupons get the coupon text. "NFSS" with any series, or "NFS" with series "E", gets the
        // invoice text. Any other type leaves dica empty, which clears the bar.
        if (tipo == "CF")
            dica = u("Informe somente o número inicial dos cupons, o número final será solicitado ao término da "
                     "inclusão.");
        else if (tipo == "NFSS" || (tipo == "NFS" && nf.asString("TP_SERIE_NF") == "E"))
            dica = u("Informe somente o número inicial das notas, o número final será solicitado ao término da "
                     "inclusão.");
    } else if (campo == "CD_CNPJ_CPF_TOM") {
        dica = u("Informe o CNPJ ou CPF sem pontos ou traços");
    } else if (campo == "DC_OBS_NF") {
        // A cancelled invoice ("C") asks for the cancellation reason even when it is a coupon; the
        // Z-reduction text appears only for coupons that are not cancelled.
        if (nf.asString("IN_SIT_NF") == "C") dica = u("Preencha o motivo do cancelamento no campo \"Obs.\"");
        else if (tipo == "CF") dica = u("Preencha o número de redução Z no campo \"Obs.\"");
    } else if (campo == "NM_MUNI_NF") {
        // Unlike the document grid, this branch runs without a selected month; mesComEstado is
        // then false.
        mostraEstadoDoMes();
        PropoeMunicipioDoEstado(nf, "SG_ESTADO_NF", "NM_MUNI_NF", mesComEstado());
    }
    if (mostraDica) mostraDica(dica);
}

}  // namespace zim
