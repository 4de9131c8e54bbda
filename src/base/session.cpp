/*
 * Applies the session's state changes and passes them on to the window callbacks when these are
 * set; return-column requests are kept per grid, one request at a time.
 */
#include "base/session.h"

namespace zim {

void AppSession::resetWorkingSelection() {
    // The fiscal sub-tab last used survives, so the tab reopens where the user was.
    selection.MesIncidenciaAtual.reset();
    selection.ServicoNFAtual.clear();
    selection.ServicoINGAtual.clear();
    selection.MesGUIMUAtual.reset();
    selection.ServicoNFGUIMU.clear();
    selection.ServicoINGGUIMU.clear();
    selection.ServicoDOCGUIMU.clear();
    // The last invoice type and series are cleared too, so neither carries over to the next
    // declarant; TipoDFAtual keeps its value.
    UltimoTipoNF.clear();
    UltimaSerieNF.clear();
}

// Consumes the request: a second call for the same grid gives nullopt, while pendingReturnColumn
// only looks at it.
std::optional<std::string> AppSession::takeReturnColumn(const std::string& grid) {
    auto it = returnColumn_.find(grid);
    if (it == returnColumn_.end()) return std::nullopt;
    std::string f = it->second;
    returnColumn_.erase(it);
    return f;
}

std::optional<std::string> AppSession::pendingReturnColumn(const std::string& grid) const {
    auto it = returnColumn_.find(grid);
    if (it == returnColumn_.end()) return std::nullopt;
    return it->second;
}

void AppSession::setDeclarantEntries(const DeclarantEntries& e) {
    entries_ = e;
    if (onDeclarantEntriesChanged) onDeclarantEntriesChanged();
}

void AppSession::showTab(const std::string& tab, const std::string& subTab) {
    lastShownTab = tab;
    lastShownSubTab = subTab;
    if (onShowTab) onShowTab(tab, subTab);
}

}  // namespace zim
