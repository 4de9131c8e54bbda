/*
 * Builds the column sets and grids for the authorised and consumed tickets. Both grids start with
 * the day and the number range from colunasDoLote. The authorised grid adds a quantity and an
 * authorisation number. The consumed grid adds a situation pick list, quantity, price, read-only
 * rate and ISS, and an observation. criaGrade binds each grid to its ticket view and lets it
 * honour return-column requests always.
 */
#include "records/ui/ticket_grids.h"

#include "base/session.h"
#include "domain/grids.h"
#include "domain/vocabularies.h"
#include "store/dtm.h"

namespace zim {

namespace {

QString u(const std::string& s) { return QString::fromStdString(s); }

constexpr Qt::Alignment kDireita = Qt::AlignRight | Qt::AlignVCenter;
// Keys accepted in the purely numeric columns; kValor also lets a decimal comma or dot through.
const QString kDigitos = QStringLiteral("0123456789");
const QString kValor = QStringLiteral("0123456789,.");

// The columns both grids begin with: the day and the range of numbers.
std::vector<ColumnSpec> colunasDoLote() {
    // The day column accepts only a day, through dayOnly.
    return {
        {.title = "Dia", .field = "DT_ING", .width = 32, .acceptedKeys = kDigitos, .dayOnly = true},
        {.title = "N.Inicial", .field = "NR_INI_ING", .width = 80, .acceptedKeys = kDigitos, .alignment = kDireita},
        {.title = "N.Final", .field = "NR_FIM_ING", .width = 80, .acceptedKeys = kDigitos, .alignment = kDireita},
    };
}

// The ticket grids honour a return-column request for any of their columns
// and whatever the row's state.
RecordGrid* criaGrade(Tdtm& dtm, Cursor& visao, std::vector<ColumnSpec> colunas, const char* nome, QWidget* parent) {
    auto* g = new RecordGrid(dtm.session, visao, std::move(colunas), nome, parent);
    // Set on both grids, so a return-column request is honoured for any column and in any row
    // state.
    g->honourReturnAlways = true;
    return g;
}

}  // namespace

RecordGrid* CriaGradeIngressoChancelado(Tdtm& dtm, QWidget* parent) {
    std::vector<ColumnSpec> c = colunasDoLote();
    c.push_back({.title = "Qtde.", .field = "QT_ING", .width = 56, .acceptedKeys = kDigitos, .alignment = kDireita});
    c.push_back({.title = u("N. Autorização"), .field = "NR_GUIA_ING", .width = 100, .acceptedKeys = kDigitos,
                 .alignment = kDireita});
    return criaGrade(dtm, dtm.tblIngressoChancelado, std::move(c), grade::IngressoChancelado, parent);
}

RecordGrid* CriaGradeIngressoConsumido(Tdtm& dtm, QWidget* parent) {
    std::vector<ColumnSpec> c = colunasDoLote();
    // The situations' legends, followed by an empty entry so the situation can be cleared.
    c.push_back({.title = u("Situação"), .field = "IN_SIT_ING", .width = 60, .pickList = [] {
                     QStringList l;
                     for (const auto& s : SituacoesIngresso()) l << u(s.legenda);
                     l << QString();
                     return l;
                 }});
    c.push_back({.title = "Qtde.", .field = "QT_ING", .width = 56, .acceptedKeys = kDigitos, .alignment = kDireita});
    c.push_back({.title = u("Preço"), .field = "VL_ING", .width = 76, .acceptedKeys = kValor, .alignment = kDireita});
    // The rate and ISS are shown from the row and cannot be typed.
    c.push_back({.title = u("Alíq. (%)"), .field = "PC_ISS_ING", .width = 60, .readOnly = true,
                 .alignment = kDireita});
    c.push_back({.title = "ISS Devido", .field = "VL_ISS_ING", .width = 80, .readOnly = true, .alignment = kDireita});
    c.push_back({.title = u("Observação"), .field = "DC_OBS_ING", .width = 160});
    return criaGrade(dtm, dtm.tblIngressoConsumido, std::move(c), grade::IngressoConsumido, parent);
}

void MostraColunasISSIngresso(RecordGrid& consumido, bool visiveis) {
    // Both columns are hidden together when visiveis is false.
    for (const char* f : {"PC_ISS_ING", "VL_ISS_ING"}) consumido.setFieldHidden(f, !visiveis);
}

}  // namespace zim
