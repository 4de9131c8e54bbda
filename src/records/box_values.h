#pragma once
// What a box bound to a field does with its value, for the record dialogs
// whose boxes the core fills from what the window (or zim-cli) hands over.
#include <string>

#include "base/value.h"

namespace zim {

class Cursor;

// Nothing but blanks.
bool CaixaVazia(const std::string& texto);

// A text as the field keeps it: cut to its width, without trailing blanks,
// null when nothing is left.
Value TextoDoCampo(const Cursor& c, const char* campo, const std::string& texto);

// Writes a box's value into the row: the row goes into edit only when the
// value differs, so confirming untouched boxes leaves nothing to store.
void EscreveCaixa(Cursor& c, const char* campo, const Value& valor);

}  // namespace zim
