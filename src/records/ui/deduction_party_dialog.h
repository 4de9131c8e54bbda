#pragma once
// TfrmRazaoDed, "Dados para Dedução": the parties the declarant already used
// in its deductions, searched by literal prefixes of name, CNPJ/CPF, state
// and municipality; OK copies the chosen party into the row of the grid
// that opened it.
#include <QDialog>
#include <vector>

#include "domain/counterparts.h"
#include "records/deductions.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace zim {

class Tdtm;

class TfrmRazaoDed : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRazaoDed(Tdtm& dtm, QWidget* parent = nullptr);

    // Shows the dialog modally for the row of `alvo`; with no party to offer
    // it says so and does not show.
    void mostra(TipoDeducao alvo);

    QTableWidget* grdRazaoDed() const { return grdRazaoDed_; }

private:
    void pesquisa();  // btnPesquisarDeducaoClick
    void confirma();  // btnOKRazaoDedClick
    void preenche(const FiltroParteDeducao& filtro);

    Tdtm& dtm_;
    TipoDeducao alvo_ = TipoDeducao::Subempreitada;
    std::vector<ParteDeducao> partes_;
    QLineEdit *edtNome_, *edtCnpj_, *edtEstado_, *edtMunicipio_;
    QLabel* lblEstado_;
    QTableWidget* grdRazaoDed_;
    QStatusBar* staRazaoDed_;
};

}  // namespace zim
