/*
 * Shows a report in Qt's print preview, on a printer set to A4 portrait with the same 15 mm
 * margins as the PDF. Whenever the preview asks to paint, the report is laid out and drawn on the
 * preview's printer, with errors going through guarded. An extra toolbar action saves the report
 * as a PDF. The last folder used is kept in a static string for the run, which the two exported
 * functions read and set.
 */
#include "reports/ui/report_preview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

#include "reports/ui/render/report_renderer.h"
#include "reports/report.h"
#include "widgets/guard.h"
#include "widgets/ui_helpers.h"

namespace zim {

namespace {

// The folder the last report was saved in, for the run.
std::string& pastaDosRelatorios() {
    static std::string pasta;
    return pasta;
}

void preparaImpressora(QPrinter& impressora, const Relatorio& r) {
    impressora.setDocName(qs(r.titulo));
    impressora.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
}

// "Salvar PDF" at the end of the preview's toolbar.
void acrescentaSalvarPdf(QPrintPreviewDialog& dialogo, const Relatorio& r) {
    // The first toolbar found among the dialog's children gets the button; without one, no button
    // is added.
    auto* barra = dialogo.findChild<QToolBar*>();
    if (!barra) return;
    barra->addSeparator();
    QAction* salvar = barra->addAction(u("Salvar PDF"));
    salvar->setObjectName("actSalvarPdf");
    salvar->setToolTip(u("Grava o relatório em um arquivo PDF"));
    // The lambda holds references to the dialog and the report. Both outlive it because exec
    // blocks inside VisualizaRelatorio.
    QObject::connect(salvar, &QAction::triggered, &dialogo, [&dialogo, &r] {
        guarded([&] {
            const QString nome = qs(r.nomeArquivo.empty() ? r.titulo : r.nomeArquivo) + ".pdf";
            QString pasta = qs(pastaDosRelatorios());
            // The remembered folder is used only while it still exists as a directory.
            if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
                pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            const QString caminho = QFileDialog::getSaveFileName(&dialogo, u("Salvar relatório em PDF"),
                                                                 QDir(pasta).filePath(nome), u("Arquivos PDF (*.pdf)"));
            // An empty path means the user cancelled the dialog.
            if (caminho.isEmpty()) return;
            CursorDeEspera espera;
            SalvaRelatorioPdf(r, ss(caminho));
            // The folder is remembered only after the save succeeded, since SalvaRelatorioPdf
            // throws before this on failure.
            pastaDosRelatorios() = ss(QFileInfo(caminho).absolutePath());
        });
    });
}

}  // namespace

std::string PastaDosRelatorios() { return pastaDosRelatorios(); }

void DefinePastaDosRelatorios(const std::string& pasta) { pastaDosRelatorios() = pasta; }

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
