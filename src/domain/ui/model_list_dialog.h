#pragma once
// TfrmTipos_Docto_Fiscal, the model list "Tipos de Nota Fiscal": shown
// modally while an invoice's or a document's type is "MISTA"; picking a row
// writes the model into that type at once.
#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zim {

class Tdtm;

class TfrmTipos_Docto_Fiscal : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTipos_Docto_Fiscal(Tdtm& dtm, QWidget* parent = nullptr);

    QTableWidget* grdTipos() const { return grdTipos_; }
    QLabel* lblSelecione() const { return lblSelecione_; }
    QPushButton* btnOK() const { return btnOK_; }
    QPushButton* btnAjuda() const { return btnAjuda_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void preencheModelos();
    void selecionaLinha(int linha);
    void confirma();

    Tdtm& dtm_;
    QTableWidget* grdTipos_;
    QLabel* lblSelecione_;
    QPushButton* btnOK_;
    QPushButton* btnAjuda_;
};

}  // namespace zim
