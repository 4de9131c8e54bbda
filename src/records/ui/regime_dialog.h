#pragma once
// TfrmRegime, "Regime Especial": the special regimes of the declared service
// and its partial exemption, on the regime row that "Regime Especial e
// Isenções" prepared (records/special_regime.h holds the steps).
#include <array>

#include "records/special_regime.h"
#include "records/ui/record_dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zim {

class TfrmRegime : public DialogoDeRegistro {
    Q_OBJECT
public:
    TfrmRegime(Tdtm& dtm, QWidget* parent);

    // Shows the dialog modally on the prepared row; true when "Confirma" closed it.
    bool mostra(const AberturaRegime& abertura);
    // The boxes filled from the prepared row, enabled as the preparation says.
    void mostraLinha(const AberturaRegime& abertura);

    std::array<QCheckBox*, 4> chkRegimes;       // chkIN_REG_CONS_NF ... chkIN_REG_AUT
    std::array<QLineEdit*, 4> edtProcessos;     // edtDC_PROC_CONS_NF ... edtDC_PROC_AUT
    QLineEdit* mskCD_CCM_CENTRA;
    QLineEdit* edtPC_ISEN_ISS;
    QPushButton* btnOkRegime;
    QPushButton* btnCancelaRegime;

    void chkRegimeClick(RegimeEspecial regime, bool marcado);
    void edtCD_CCM_REGExit();
    void edtPC_ISEN_ISSExit();
    void btnOkRegimeClick();

protected:
    bool fechamento() override;
    void done(int r) override;
};

}  // namespace zim
