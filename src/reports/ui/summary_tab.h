#pragma once
// The "Resumo" tab: the month list and the buttons that preview the month's
// "ISS Devido" and "ISS Retido por Terceiros" reports of the declarant open
// in the main window.
#include <QWidget>
#include <functional>
#include <optional>

#include "base/date.h"

class QPushButton;

namespace zim {

struct Sistema;
struct Relatorio;
class ListaComEntrada;

class TabResumo : public QWidget {
    Q_OBJECT
public:
    TabResumo(Sistema& sistema, QWidget* parent);

    // Entering the tab: the month list rebuilt and its month chosen.
    void entraNaAba();

    void cboMesIncidencia_resEnter();
    void cboMesIncidencia_resChange();
    void btnIss_DevidoClick();
    void btnIss_RetidoClick();

    // Shows a report; the print preview unless replaced (tests read the report).
    std::function<void(const Relatorio&)> visualiza;

    ListaComEntrada* cboMesIncidencia_res;
    QPushButton* btnIss_Devido;
    QPushButton* btnIss_Retido;
    QPushButton* btnAjudaResumo;

private:
    std::optional<Date> mesEscolhido() const;
    void mostraRetido(bool visivel);

    Sistema& s_;
};

}  // namespace zim
