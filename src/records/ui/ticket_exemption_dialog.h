#pragma once
// TfrmIsenBilhetes, "Isenção para Bilhetes de Diversão Pública": the reduced
// rate of the consumed tickets of the declared ticket service.
#include "records/ui/record_dialog.h"

class QComboBox;
class QPushButton;

namespace zim {

class TfrmIsenBilhetes : public DialogoDeRegistro {
    Q_OBJECT
public:
    TfrmIsenBilhetes(Tdtm& dtm, QWidget* parent);

    // Shows the dialog modally over the declared service current in the
    // main module.
    void mostra();

    QComboBox* cbxPcIssIsen_Bilhetes;
    QPushButton* btnOkIsencaoBilhetes;

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace zim
