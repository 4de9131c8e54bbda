/*
 * Checks and reshapes typed values before they are used. A small UTF-8 decoder underlies the
 * clean-text test, the validity test and the escaping of line fields, and the mask routine strips
 * punctuation from masked entries. The exige functions and the mask routines refuse by throwing
 * erro with the field's name, while the plain tests return a bool. cnpjOuCpfDigitado builds on
 * digitosDaMascara, trying the CPF mask for 14-character input and the CNPJ mask otherwise.
 */
#include "domain/input_check.h"

#include <cstdio>

#include "base/errors.h"
#include "base/format.h"

namespace zim {

namespace {

// Tested on the decoded code point, so the two-byte C1 sequence C2 85 counts as control, while a
// lone byte 0x85 fails decoding instead.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Length of the well-formed UTF-8 sequence at the start of `s` and its code
// point; 0 when the bytes there are not one.
size_t decodeOne(std::string_view s, char32_t& cp) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    size_t len;
    if (lead < 0x80) { cp = lead; return 1; }
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 and above would pass
    // U+10FFFF, so those leads fall through to return 0.
    if (lead >= 0xc2 && lead <= 0xdf) { len = 2; cp = lead & 0x1f; }
    else if (lead >= 0xe0 && lead <= 0xef) { len = 3; cp = lead & 0x0f; }
    else if (lead >= 0xf0 && lead <= 0xf4) { len = 4; cp = lead & 0x07; }
    else return 0;
    if (s.size() < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3f);
    }
    // Each length has a smallest code point it may carry: E0 80 80 decodes to 0, below 0x800, so
    // it is rejected as overlong, as are surrogates.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return len;
}

std::string hexByte(unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    return buf;
}

}  // namespace

bool textoLimpo(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t n = decodeOne(text.substr(i), cp);
        if (n == 0 || isControl(cp)) return false;
        i += n;
    }
    return true;
}

bool utf8Valido(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t n = decodeOne(text.substr(i), cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void exigeTextoLimpo(const std::string& campo, std::string_view text) {
    if (!textoLimpo(text))
        throw erro("O campo " + campo +
                   " contém caracteres inválidos (de controle, como tabulação ou quebra de linha, ou fora do "
                   "padrão UTF-8).\rDigite o valor de novo só com letras, números e sinais.");
}

void exigeLargura(const std::string& campo, std::string_view text, size_t largura) {
    if (utf8Length(text) > largura)
        throw erro("O campo " + campo + " aceita no máximo " + std::to_string(largura) + " caracteres.");
}

// With mask "99.999-999;0; " the mask is cut to "99.999-999" and maximo is 8. "12345678" is
// returned as typed, "12.345-678" matches byte by byte and gives "12345678", and "12345-678" fails
// on length and is refused.
std::string digitosDaMascara(const std::string& campo, std::string_view valor, std::string_view mascara,
                             size_t minimo) {
    mascara = mascara.substr(0, mascara.find(';'));
    size_t maximo = 0;
    for (char m : mascara) maximo += m == '9';
    const bool soDigitos = valor.find_first_not_of("0123456789") == std::string_view::npos;
    if (soDigitos && valor.size() >= minimo && valor.size() <= maximo) return std::string(valor);
    bool preenchida = valor.size() == mascara.size();
    std::string digitos;
    for (size_t i = 0; preenchida && i < valor.size(); ++i) {
        const bool digito = valor[i] >= '0' && valor[i] <= '9';
        if (mascara[i] == '9' ? !digito : valor[i] != mascara[i]) preenchida = false;
        if (digito) digitos += valor[i];
    }
    if (preenchida) return digitos;
    throw erro("O campo " + campo + " deve ter só os dígitos" +
               (minimo == maximo ? " (" + std::to_string(maximo) + ")" : "") + ", com ou sem a pontuação " +
               std::string(mascara) + ".");
}

std::optional<Date> mesDigitado(std::string_view texto) {
    if (texto.size() != 7 || texto[2] != '/') return std::nullopt;
    for (size_t i : {0, 1, 3, 4, 5, 6})
        if (texto[i] < '0' || texto[i] > '9') return std::nullopt;
    return Date::fromMonthText(texto);
}

std::string campoDeLinha(std::string_view valor) {
    std::string out;
    for (size_t i = 0; i < valor.size();) {
        char32_t cp = 0;
        const size_t n = decodeOne(valor.substr(i), cp);
        // A sequence that does not decode is escaped one byte at a time and decoding resumes at
        // the next byte; the backslash becomes \x5C, so every backslash in the output starts an
        // escape.
        if (n == 0 || isControl(cp) || cp == '\\') {
            out += hexByte(static_cast<unsigned char>(valor[i]));
            ++i;
        } else {
            out.append(valor.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace zim

namespace zim {

std::string cnpjOuCpfDigitado(const std::string& campo, std::string_view valor) {
    const bool soDigitos = valor.find_first_not_of("0123456789") == std::string_view::npos;
    if (soDigitos && (valor.size() == 11 || valor.size() == 14)) return std::string(valor);
    // A 14-character value that is not all digits can only be a punctuated CPF such as
    // "123.456.789-09"; when it fails, the CPF mask's message is thrown as is.
    if (valor.size() == 14) return digitosDaMascara(campo, valor, "999.999.999-99", 11);
    try {
        // The all-digits path of digitosDaMascara would need exactly 14 digits, and those were
        // returned above, so only the full punctuated CNPJ passes; its refusal is replaced by a
        // message naming both forms.
        return digitosDaMascara(campo, valor, "99.999.999/9999-99", 14);
    } catch (const erro&) {
        throw erro("O campo " + campo +
                   " deve ter os 14 dígitos do CNPJ ou os 11 do CPF, com ou sem a pontuação "
                   "99.999.999/9999-99 ou 999.999.999-99.");
    }
}

}  // namespace zim
