// The desktop program: a single instance, a splash while the windows are
// created, then the main window until it closes.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "base/errors.h"
#include "base/globals.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "shell/about_dialog.h"
#include "widgets/guard.h"
#include "widgets/qt_prompter.h"
#include "shell/main_window.h"
#include "shell/windows.h"

namespace {

// Every event is delivered inside the boundary: should a handler somewhere
// still let an exception out, the user reads it and the program goes on.
class Aplicacao : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        zim::guarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

// Qt's own dialogs and menus (page set-up, an edit's context menu) speak
// the program's language; without the distribution's translations they stay
// in English and the program goes on.
void carregaTraducoesDoQt(Aplicacao& app) {
    auto* traducao = new QTranslator(&app);
    if (traducao->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(traducao);
}

int executa(Aplicacao& app, zim::QtPrompter& prompter) {
    zim::DiretorioSistema();

    zim::TfrmSobre splash;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    splash.mostraComoAbertura();
    QApplication::setApplicationName(QString::fromUtf8(zim::TituloAplicacao));

    zim::Sistema sistema(prompter);
    zim::TfrmPrincipal principal(sistema);
    if (!principal.criado()) {
        QApplication::restoreOverrideCursor();
        return 1;
    }
    const bool modulosCriados = zim::guarded(prompter, [&] { zim::CriaModulosDados(sistema); });
    if (!modulosCriados) {
        QApplication::restoreOverrideCursor();
        splash.close();
        return 1;
    }
    zim::Janelas janelas;
    zim::CriaJanelas(principal, sistema, janelas);
    splash.close();
    principal.show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // A second copy ends at once and silently; the lock goes with the process.
    zim::SingleInstanceLock lock("Sistema_ZIM");
    if (!lock.tryAcquire()) return 0;

    Aplicacao app(argc, argv);
    Q_INIT_RESOURCE(help);  // outside any namespace, as Qt requires
    carregaTraducoesDoQt(app);
    zim::QtPrompter prompter;
    // Whatever start-up or the data modules throw (a refusal, a store error,
    // anything else) ends the program with its message and a failure status.
    int status = 1;
    if (!zim::guarded(prompter, [&] { status = executa(app, prompter); })) return 1;
    return status;
}
