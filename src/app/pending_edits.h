#pragma once
// The pending-edit guard: stores what can be stored of the main data
// module's open edits and reports the first that cannot.
namespace zim {

class Tdtm;

// True when some view still holds an edit that could not be saved; the user
// has been told which and the main window was asked to show it. The
// declarant register is never saved automatically.
bool AlteracoesPendentes(Tdtm& dtm);

}  // namespace zim
