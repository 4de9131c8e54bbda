#pragma once
// The help viewer: HTML pages, one per topic number, shown in a window of
// their own. Pages beside the program (Ajuda/<topic>.html) take precedence
// over the ones built into the program.
#include <string>

class QAbstractButton;
class QWidget;

namespace zim {

// DiretorioSistema + "Ajuda/Ajuda_ZIM.hlp", the help file every caller names.
std::string ArquivoAjuda();

// Makes `arquivo` the application's help file and opens it at topic `contexto`.
void AbreAjuda(const std::string& arquivo, int contexto);

// The topic of a screen: F1 pressed anywhere inside `area` (a window, a tab,
// a sub-tab) opens it, the innermost area around the focus first.
void DefineTopicoAjuda(QWidget* area, int topico);

// A help button: it opens `topico`, which is also the topic of `area`.
void LigaAjuda(QAbstractButton* botao, QWidget* area, int topico);

// F1 opens the topic of the screen that has the focus: the innermost area
// given a topic around the focused control, within its window; a window
// without one presses its own "Ajuda" button, if it has one. Installed once
// on the application (the main window does it).
void InstalaTeclaDeAjuda();

// The page that AbreAjuda shows for a topic: a file beside the help file
// when present, else the built-in page ("qrc:/Ajuda/<topic>.html").
std::string PaginaAjuda(const std::string& arquivo, int contexto);

}  // namespace zim
