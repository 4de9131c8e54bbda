#pragma once
// TfrmListaDeclarante, "Escolha o declarante": the declarants by name with
// prefix filters. In its main mode it opens or deletes a declarant; in its
// chooser mode it hands one back to the window that called it.
#include <QDialog>
#include <functional>
#include <optional>

#include "declarants/declarant_list.h"
#include "store/cursor.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zim {

struct Sistema;
class TfrmExclusao;
class CursorTableModel;

class TfrmListaDeclarante : public QDialog {
    Q_OBJECT
public:
    TfrmListaDeclarante(Sistema& sistema, TfrmExclusao& exclusao, QWidget* parent);

    // Main mode: the declarant opened with "Abrir" (its codes listed by the
    // caller), or nothing when the dialog was closed otherwise.
    std::function<void(const std::vector<std::string>& servicos)> aoAbrir;
    // Hides the main window's tab area whenever the list is shown.
    std::function<void()> escondeAbas;
    void mostraPrincipal();

    // Chooser mode for the caller named by `contexto` ("ger", "nfe",
    // "bilhetes", "doctos", "backup").
    std::optional<DeclaranteEscolhido> escolhe(const std::string& contexto);

    QTableView* grdDeclarante;
    QLineEdit* edtP_nm_rzsoc;
    QLineEdit* edtP_cd_cnpj_cpf;
    QLineEdit* edtP_cd_ccm;
    QPushButton* btnAbrirDeclarante;
    QPushButton* btnExcluirDeclarante;
    QPushButton* btnAbrirDeclaranteDeclaracao;
    QPushButton* btnFecharJanela;
    QPushButton* btnPesquisarDeclarante;
    QLabel* staListaDeclarante;
    QPushButton* BitBtn1;

    void FormShow();
    void btnPesquisarDeclaranteClick();
    void btnAbrirDeclaranteClick();
    void btnExcluirDeclaranteClick();

protected:
    void done(int r) override;
    void showEvent(QShowEvent* e) override;

private:
    void mostraLista(const std::vector<FilterTerm>& filtro);
    void habilitaBotoes();
    bool modoPrincipal() const;
    std::optional<LinhaDeclarante> linhaDestacada() const;

    Sistema& s_;
    TfrmExclusao& exclusao_;
    std::string contexto_;
    std::optional<DeclaranteEscolhido> escolhido_;
    // The declarants as the grid shows them: a view of its own, so searching
    // never moves the main module's declarant.
    Cursor lista_;
    CursorTableModel* modelo_;
    // The filters of the last search, which the list keeps after a deletion.
    struct Filtros {
        std::string nome, cnpjCpf, ccm;
    } ultimaPesquisa_;
};

}  // namespace zim
