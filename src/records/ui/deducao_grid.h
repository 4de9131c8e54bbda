#pragma once
// The grid of one kind of deduction in the deductions dialog, over its view
// of the main module: the columns with their titles, typed keys, upper case,
// pick lists and the "..." buttons of the party search; the return-column
// request of its kind; a refusal sending the grid to the column the rule
// named; a row stored when the grid moves to another row or is left; and
// the navigator with insert, delete, post and cancel.
#include <QTableView>
#include <exception>
#include <functional>
#include <string>

#include "domain/counterparts.h"

namespace zim {

class CursorTableModel;
class Tdtm;

class GradeDeducao : public QTableView {
    Q_OBJECT
public:
    GradeDeducao(Tdtm& dtm, TipoDeducao tipo, QWidget* parent);

    TipoDeducao tipo() const { return tipo_; }
    CursorTableModel* modelo() const { return modelo_; }
    int colunaDe(const std::string& campo) const;

    // The status bar's text; the grid shows its column help through it.
    std::function<void(const QString&)> mostraNaBarra;
    // The "..." of "Razão Social" or "CNPJ / CPF" was pressed.
    std::function<void()> aoPesquisarParte;

    // The navigator below the grid (dbnDeducoesSubempreitadas or dbnDeducoesMateriais).
    QWidget* criaNavegador(QWidget* parent);
    void insere();
    void exclui();
    void grava();
    void cancela();

    // Entering the grid: the "Estado" column shows only from the cut-over on.
    void ajustaAoMes();
    // The grid takes the focus at `campo` of its current row.
    void vaiPara(const std::string& campo);
    // The cell being edited hands its text to the record (`entregar`) or
    // drops it, and its editor closes; the navigator's buttons and OK take no
    // focus from the grid, so they come here first.
    void fechaEdicao(bool entregar = true);
    // Leaving the grid: a pending row is stored; a refusal keeps the user here.
    void armazenaPendente();
    // A rule's refusal: the grid takes the focus at the column it named, then
    // the message is shown.
    void recusa(std::exception_ptr erro);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void entraNaColuna(int coluna);
    void acompanhaCursor(int coluna);

    Tdtm& dtm_;
    TipoDeducao tipo_;
    CursorTableModel* modelo_;
    bool movendo_ = false;
};

}  // namespace zim
