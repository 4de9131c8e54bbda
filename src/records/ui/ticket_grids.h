#pragma once
// The two ticket grids of the fiscal tab: the authorised batches
// (grdIngressoChancelado) and the consumed tickets (grdIngressoConsumido),
// over the ticket views of the chosen declared service.
#include "widgets/record_grid.h"

namespace zim {

class Tdtm;

RecordGrid* CriaGradeIngressoChancelado(Tdtm& dtm, QWidget* parent);
RecordGrid* CriaGradeIngressoConsumido(Tdtm& dtm, QWidget* parent);

// The consumed grid's rate and ISS columns, shown or hidden with the regime.
void MostraColunasISSIngresso(RecordGrid& consumido, bool visiveis);

}  // namespace zim
