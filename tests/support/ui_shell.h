#pragma once
// A main window with every other window over a fresh data folder of its own,
// answering through a recording prompter. For the window tests only (Qt).
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/startup.h"
#include "declarants/module_rules.h"
#include "declarants/ui/declarant_list_dialog.h"
#include "declarants/ui/fiscal_tab.h"
#include "records/ui/invoice_grid.h"
#include "support/fixture.h"
#include "shell/main_window.h"
#include "shell/windows.h"

namespace zim::test {

struct Shell {
    ZimWorld world;
    Sistema sistema;
    std::unique_ptr<TfrmPrincipal> principal;
    Janelas janelas;

    // `tela` answers in place of the recording prompter (the real message
    // boxes, for a test that presses their keys).
    explicit Shell(Prompter* tela = nullptr) : sistema(tela ? *tela : world.prompter) {
        principal = std::make_unique<TfrmPrincipal>(sistema);
        sistema.dtm = CriaTdtm(world.databaseFile, sistema.session);
        sistema.dtmClone = std::make_unique<TdtmClone>(world.databaseFile);
        CriaJanelas(*principal, sistema, janelas);
    }
    RecordingPrompter& prompter() { return world.prompter; }
};

// Opens the first declarant of the list as "Abrir declarante cadastrado" does.
inline void abreDeclaranteDaLista(Shell& s) {
    QTimer::singleShot(0, [&s] {
        auto* lista = s.janelas.frmListaDeclarante;
        lista->grdDeclarante->selectRow(0);
        lista->btnAbrirDeclarante->click();
    });
    s.principal->acao("mnuDeclarante")->trigger();
}

// The same, then "Dados Fiscais" on its first month.
inline DadosFiscais& abreMesDoDeclarante(Shell& s) {
    abreDeclaranteDaLista(s);
    DadosFiscais& f = *s.principal->dadosFiscais;
    s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabDadosFiscais);
    f.cboMesIncidenciaEnter();
    f.cboMesIncidencia->setCurrentIndex(0);
    f.cboMesIncidenciaChange();
    return f;
}

// The same, then the invoices (`&DadosFiscais::nf`) or tickets
// (`&DadosFiscais::ing`) sub-tab and its declared service `codigo`.
inline DadosFiscais& abreServicoDaSubAba(Shell& s, SubAbaFiscal DadosFiscais::*sub, const QString& codigo) {
    DadosFiscais& f = abreMesDoDeclarante(s);
    SubAbaFiscal& aba = f.*sub;
    f.ctrTabDocumentoFiscal->setCurrentWidget(aba.aba);
    f.ComboServicoEnter(aba);
    aba.cboServico->setCurrentText(codigo);
    if (sub == &DadosFiscais::nf) f.cboServicoDeclaradoChange();
    else f.cboServicoDeclaradoIngressoChange();
    return f;
}

inline DadosFiscais& abreServicoDeNotas(Shell& s, const QString& codigo) {
    return abreServicoDaSubAba(s, &DadosFiscais::nf, codigo);
}

// A declarant (kDeclarantCnpj) with the invoice service `servico` registered
// and declared in `mes`, on its invoices sub-tab with the service chosen and
// the focus in the invoice grid.
inline GradeNF_emitida& abreGradeDeNotas(Shell& s, const std::string& mes, const std::string& servico) {
    if (!s.world.updateReference()) qFatal("reference tables");
    s.world.addDeclarant("11222333000181", "12345679", "1", "EMPRESA ALFA LTDA");
    s.world.dtm->DBZIM.run("INSERT INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, ?)",
                           {"11222333000181", "12345679", servico});
    s.world.addDeclaredService("11222333000181", "12345679", mes, "N", servico);
    DadosFiscais& f = abreServicoDeNotas(s, QString::fromStdString(servico));
    // The declarant list was the active window: the main window is again.
    QApplication::setActiveWindow(s.principal.get());
    QCoreApplication::processEvents();
    f.grdNF_emitida->setFocus();
    QCoreApplication::processEvents();
    return *f.grdNF_emitida;
}

// Runs `acao` on the modal dialog of type T once it is shown.
template <typename T>
void quandoModal(std::function<void(T*)> acao) {
    auto* espera = new QTimer;
    QObject::connect(espera, &QTimer::timeout, [espera, acao] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            espera->stop();
            espera->deleteLater();
            acao(d);
        }
    });
    espera->start(20);
}

}  // namespace zim::test
