#pragma once
// Values typed at the edges of the system (zim-cli's arguments, the windows'
// edits) checked before they reach a record: text that is valid UTF-8 with
// no control characters, masked values that hold only what their mask
// allows, months as MM/aaaa. A value that fails is refused, never repaired.
#include <optional>
#include <string>
#include <string_view>

#include "base/date.h"

namespace zim {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates)
// and holds no control character (C0, DEL or C1).
bool textoLimpo(std::string_view text);
// True when `text` is well-formed UTF-8, control characters allowed.
bool utf8Valido(std::string_view text);
// Raises erro naming `campo` when the text is not clean.
void exigeTextoLimpo(const std::string& campo, std::string_view text);
// Raises erro naming `campo` when the text has more than `largura` characters.
void exigeLargura(const std::string& campo, std::string_view text, size_t largura);

// The digits of a value typed under `mascara` ('9' a digit, anything else
// punctuation; a mask of the register's form, "99.999-999;0; ", counts up to
// its first ';'): either the digits alone, from `minimo` to the mask's count,
// or the whole mask filled in. Anything else is refused naming `campo`.
std::string digitosDaMascara(const std::string& campo, std::string_view valor, std::string_view mascara,
                             size_t minimo);

// A month typed as MM/aaaa (two digits, a slash, four digits); nullopt otherwise.
std::optional<Date> mesDigitado(std::string_view texto);

// A value made safe for one field of a tab-separated line: control
// characters, bytes that are not UTF-8 and the backslash are written as \xNN.
std::string campoDeLinha(std::string_view valor);

}  // namespace zim

namespace zim {

// A CNPJ (14 digits) or CPF (11 digits), with or without its punctuation.
std::string cnpjOuCpfDigitado(const std::string& campo, std::string_view valor);

}  // namespace zim
