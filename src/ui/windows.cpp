/*
 * Creates the secondary windows as children of the main window, so they go with it, and hands the
 * filled table to the main window.
 */
#include "ui/windows.h"

#include "app/startup.h"
#include "app/ui/about_dialog.h"
#include "ui/main_window.h"
#include "ui/notice_windows.h"

namespace zim {

void CriaJanelas(TfrmPrincipal& principal, Sistema& sistema, Janelas& j) {
    j.frmPrincipal = &principal;
    j.frmMensagem1 = new TfrmMensagem1(sistema.session, &principal);
    j.frmSobre = new TfrmSobre(&principal);
    j.frmMensagem2 = new TfrmMensagem2(&principal);
    j.frmMensagem3 = new TfrmMensagem3(&principal);
    principal.setJanelas(&j);
}

}  // namespace zim
