#pragma once
// The help viewer: HTML pages, one per topic number, shown in a window of
// their own. Pages beside the program (Ajuda/<topic>.html) take precedence
// over the ones built into the program.
#include <string>

namespace zim {

// DiretorioSistema + "Ajuda/Ajuda_ZIM.hlp", the help file every caller names.
std::string ArquivoAjuda();

// Makes `arquivo` the application's help file and opens it at topic `contexto`.
void AbreAjuda(const std::string& arquivo, int contexto);

// The page that AbreAjuda shows for a topic: a file beside the help file
// when present, else the built-in page ("qrc:/Ajuda/<topic>.html").
std::string PaginaAjuda(const std::string& arquivo, int contexto);

}  // namespace zim
