// The desktop program: a single instance, a splash while the windows are
// created, then the main window until it closes.
#include <QApplication>

#include "base/erro.h"
#include "base/globals.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "ui/about_dialog.h"
#include "ui/qt_prompter.h"
#include "ui/main_window.h"
#include "ui/windows.h"

int main(int argc, char** argv) {
    // A second copy ends at once and silently; the lock goes with the process.
    zim::SingleInstanceLock lock("Sistema_ZIM");
    if (!lock.tryAcquire()) return 0;

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(help);
    zim::DiretorioSistema();

    zim::TfrmSobre splash;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    splash.mostraComoAbertura();
    QApplication::setApplicationName(QString::fromUtf8(zim::TituloAplicacao));

    zim::QtPrompter prompter;
    zim::Sistema sistema(prompter);
    zim::TfrmPrincipal principal(sistema);
    if (!principal.criado()) {
        QApplication::restoreOverrideCursor();
        return 1;
    }
    try {
        zim::CriaModulosDados(sistema);
    } catch (const zim::erro& e) {
        QApplication::restoreOverrideCursor();
        splash.close();
        prompter.error(e.what());
        return 1;
    }
    zim::Janelas janelas;
    zim::CriaJanelas(principal, sistema, janelas);
    splash.close();
    principal.show();
    return app.exec();
}
