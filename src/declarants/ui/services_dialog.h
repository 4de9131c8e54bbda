#pragma once
// TfrmServicos: the service codes a declarant renders, chosen from the
// reference list (collection codes excluded) and filtered by a code prefix.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace zim {

class Tdtm;
class Prompter;

class TfrmServicos : public QDialog {
    Q_OBJECT
public:
    TfrmServicos(Tdtm& dtm, Prompter& prompter, QWidget* parent);

    // Shows the dialog with `codigos` as the chosen list; returns the list as
    // it stands when the dialog closes with "Fechar".
    QStringList escolhe(const QStringList& codigos);

    QLineEdit* edtFiltrarCodigo;
    QTableWidget* grdServicos;
    QListWidget* lstServico;
    QPushButton* btnIncluirServico;
    QPushButton* btnExcluirServico;
    QPushButton* btnConcluirServico;

    // Called by "Fechar" before the dialog closes (the register tab puts the
    // declarant into editing and shows the notice when needed).
    std::function<void(const QStringList&)> aoFechar;

private:
    void FormShow();
    void edtFiltrarCodigoChange();
    void Button1Click();
    void btnConcluirServicosClick();

    Tdtm& dtm_;
    Prompter& prompter_;
};

}  // namespace zim
