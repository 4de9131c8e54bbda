#pragma once
// The grid of documents of services taken (grdDocumento_recebido) over the
// month's documents: its columns, pick lists and column help.
#include <QString>
#include <functional>

#include "widgets/record_grid.h"

namespace zim {

class Tdtm;

class GradeDocumento_recebido : public RecordGrid {
    Q_OBJECT
public:
    GradeDocumento_recebido(Tdtm& dtm, QWidget* parent = nullptr);

    std::function<void(const QString&)> mostraDica;  // the main window's status bar

    // The column help of the current document and column.
    void AtualizaColunaDocumento();
    // The state column exists only from the month places carry a state.
    void mostraEstadoDoMes();

private:
    QStringList listaDeEstados() const;
    QStringList listaDeMunicipios() const;
    bool mesComEstado() const;
    Tdtm& dtm_;
};

}  // namespace zim
