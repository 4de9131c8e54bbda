#pragma once
// The invoice grid of the fiscal tab (grdNF_emitida) over the invoice view of
// the chosen declared service: its columns, pick lists and column help.
#include <QString>
#include <functional>

#include "widgets/record_grid.h"

namespace zim {

class Tdtm;

class GradeNF_emitida : public RecordGrid {
    Q_OBJECT
public:
    GradeNF_emitida(Tdtm& dtm, QWidget* parent = nullptr);

    // The status bar of the main window.
    std::function<void(const QString&)> mostraDica;
    // Whether "Complemento" applies to the current invoice (the grid's enter).
    std::function<void(bool)> habilitaComplemento;

    // The column help of the current invoice and column: status-bar text,
    // and the state column and municipality of the month's rules.
    void AtualizaColunaNF();
    // Enables "Complemento" when it applies to the current invoice.
    void atualizaComplemento();
    // The five tax columns, shown or hidden with the service and regime.
    void mostraColunasISS(bool visiveis);
    // The state column exists only from the month places carry a state.
    void mostraEstadoDoMes();

private:
    void grdNF_emitidaEnter();
    QStringList listaDeSeries() const;
    QStringList listaDeSituacoes() const;
    QStringList listaDeEstados() const;
    QStringList listaDeMunicipios() const;
    bool mesComEstado() const;
    Tdtm& dtm_;
};

}  // namespace zim
