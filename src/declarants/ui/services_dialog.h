#pragma once
// TfrmServicos: the service codes a declarant renders, chosen from the
// reference list (collection codes excluded) and filtered by a code prefix.
#include <QDialog>
#include <QStringList>

#include "store/cursor.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace zim {

class Tdtm;
class Prompter;
class CursorTableModel;

class TfrmServicos : public QDialog {
    Q_OBJECT
public:
    TfrmServicos(Tdtm& dtm, Prompter& prompter, QWidget* parent);

    // Shows the dialog with `codigos` as the chosen list; returns the list as
    // it stands when the dialog closes with "Fechar".
    QStringList escolhe(const QStringList& codigos);

    QLineEdit* edtFiltrarCodigo;
    QTableView* grdServicos;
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

    QString codigoDestacado() const;

    Tdtm& dtm_;
    Prompter& prompter_;
    // The reference codes and periods the grid shows, collection codes left out.
    Cursor codigos_;
    CursorTableModel* modelo_;
};

}  // namespace zim
