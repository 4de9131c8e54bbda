#pragma once
// The dialogs of the fiscal tab: "Nova Incidência" opens a month, "Selecione
// código" declares another service or picks a collection code.
#include <QDialog>
#include <functional>

#include "base/date.h"
#include "declarants/months.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QPlainTextEdit;
class QLabel;

namespace zim {

struct Sistema;

class TfrmDeclararIncidencia : public QDialog {
    Q_OBJECT
public:
    TfrmDeclararIncidencia(Sistema& sistema, QWidget* parent);
    // Shows the dialog; true when a month was opened (it is then current in
    // the main module's month view).
    bool declara();
    // Called before the month is written: the main window empties its month list.
    std::function<void()> antesDeConfirmar;

    QLineEdit* mskDT_MES;
    QPushButton* btnConfirmaMes;
    QPushButton* btnCancelaMes;

    void btnConfirmaMesClick();

private:
    Sistema& s_;
    bool declarado_ = false;
};

class TfrmDeclararServicos : public QDialog {
    Q_OBJECT
public:
    TfrmDeclararServicos(Sistema& sistema, QWidget* parent);
    // Shows the dialog in mode "N", "I" (declare another service of the
    // current month) or "D" (the collection code of the current document).
    // Returns the code confirmed, or empty when cancelled.
    std::string escolhe(const std::string& modo);

    QLineEdit* edtFiltrarCodigo;
    QTableWidget* grdServicos;
    QLabel* lblRecolhimento;
    QPlainTextEdit* memDescricao;
    QPushButton* btnConfirmaServico;
    QPushButton* btnCancelaServico;

    void btnConfirmaServicoClick();

private:
    void carrega();
    void mostraDescricao();
    std::string codigoSelecionado() const;

    Sistema& s_;
    std::string modo_;
    std::string escolhido_;
};

}  // namespace zim
