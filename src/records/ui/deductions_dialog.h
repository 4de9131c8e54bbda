#pragma once
// TfrmDeducoes, "Informações sobre deduções": the deductions of the current
// invoice in two grids, subcontracted works and materials, with their
// navigators, the invoice's maximum, the running total and OK. The steps are
// the core's (records/deductions.h); this is how they look. Each grid is a
// RecordGrid over the view of its kind.
#include <QDialog>
#include <cstdint>
#include <functional>

#include "base/currency.h"
#include "domain/counterparts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace zim {

struct Sistema;
class RecordGrid;
class Tdtm;
class TfrmRazaoDed;

class TfrmDeducoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDeducoes(Tdtm& dtm, QWidget* parent = nullptr);
    ~TfrmDeducoes() override;

    RecordGrid* grade(TipoDeducao tipo) const;
    TfrmRazaoDed* frmRazaoDed() const { return frmRazaoDed_; }

    // Every way of closing comes here: the close steps run first, and a
    // pending row that its rules refuse keeps the dialog open.
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirma();  // btnOkDeducoesClick
    void pesquisaParte(TipoDeducao alvo);
    void ajustaAoMes(RecordGrid* grade);
    void recusaNaGrade(std::exception_ptr e);
    void mostraTotal(Currency total);

    Tdtm& dtm_;
    RecordGrid* grdSubempreitadas_;
    RecordGrid* grdMateriais_;
    QLabel* lblVL_MAX_;
    QLineEdit* edtVL_TOT_DED_;
    QPushButton* btnOkDeducoes_;
    QStatusBar* staDeducoes_;
    TfrmRazaoDed* frmRazaoDed_;
    std::function<void(Currency)> totalAnterior_;
};

// The "Valor de Deduções" button of the invoice grid: the button's checks and
// the invoice stored quietly, the dialog shown modally, then quiet mode off
// and the invoice stored with its new total. Refusals of that last store
// propagate to the caller's boundary.
void MostraDeducoes(Sistema& sistema, QWidget* parent);

}  // namespace zim
