#include "reports/ui/report_preview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

#include "reports/ui/report_renderer.h"
#include "reports/report.h"
#include "ui/guard.h"
#include "ui/ui_helpers.h"

namespace zim {

namespace {

void preparaImpressora(QPrinter& impressora, const Relatorio& r) {
    impressora.setDocName(qs(r.titulo));
    impressora.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
}

// "Salvar PDF" at the end of the preview's toolbar.
void acrescentaSalvarPdf(QPrintPreviewDialog& dialogo, const Relatorio& r) {
    auto* barra = dialogo.findChild<QToolBar*>();
    if (!barra) return;
    barra->addSeparator();
    QAction* salvar = barra->addAction(u("Salvar PDF"));
    salvar->setObjectName("actSalvarPdf");
    salvar->setToolTip(u("Grava o relatório em um arquivo PDF"));
    QObject::connect(salvar, &QAction::triggered, &dialogo, [&dialogo, &r] {
        guarded([&] {
            const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            const QString caminho =
                QFileDialog::getSaveFileName(&dialogo, u("Salvar relatório em PDF"),
                                             QDir(pasta).filePath(qs(r.titulo) + ".pdf"), u("Arquivos PDF (*.pdf)"));
            if (caminho.isEmpty()) return;
            CursorDeEspera espera;
            SalvaRelatorioPdf(r, ss(caminho));
        });
    });
}

}  // namespace

void VisualizaRelatorio(const Relatorio& relatorio, QWidget* parent) {
    QPrinter impressora(QPrinter::HighResolution);
    preparaImpressora(impressora, relatorio);
    QPrintPreviewDialog dialogo(&impressora, parent);
    dialogo.setObjectName("frmVisualizaRelatorio");
    dialogo.setWindowTitle(qs(relatorio.titulo));
    QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, &dialogo, [&relatorio](QPrinter* p) {
        guarded([&] { DesenhaRelatorio(relatorio, *p); });
    });
    acrescentaSalvarPdf(dialogo, relatorio);
    dialogo.resize(900, 700);
    dialogo.exec();
}

}  // namespace zim
