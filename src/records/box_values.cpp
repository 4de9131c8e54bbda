/*
 * Turns box text into field values and writes them into a cursor row without needless edits.
 */
#include "records/box_values.h"

#include "base/format.h"
#include "store/cursor.h"

namespace zim {

bool CaixaVazia(const std::string& texto) { return texto.find_first_not_of(" \t") == std::string::npos; }

Value TextoDoCampo(const Cursor& c, const char* campo, const std::string& texto) {
    // Keeps no more than the field's declared width, then drops trailing blanks.
    const std::string t = trimRight(utf8Left(texto, size_t(c.table().field(campo)->width)));
    return t.empty() ? Value() : Value(t);
}

void EscreveCaixa(Cursor& c, const char* campo, const Value& valor) {
    if (c.field(campo) == valor) return;
    if (!c.inEdit()) c.edit();
    c.set(campo, valor);
}

}  // namespace zim
