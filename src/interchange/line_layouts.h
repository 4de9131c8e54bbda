#pragma once
// The fixed-width lines of the text files exchanged with billing systems:
// issued invoices, tickets, documents of services taken and deductions. One
// table per kind gives every field in line order, and both the import's
// cutting and the export's writing read it, so the two cannot disagree.
//
// Kinds with places have two variants: from DataVigenciaVersao on, a
// 2-character state field is inserted before the place's municipality; the
// month of incidence chooses the variant (MesComEstado), never the line's
// length.
#include <span>
#include <string>
#include <string_view>


namespace zim {

// How a field is written in these files (the cells of fixed_width/cells.h).
enum class FormatoDeLinha {
    Texto,          // T: left-aligned, blank-padded; trimmed when read
    Codigo,         // a service or collection code: read as text, written zero-filled
    Inteiro,        // Z: whole number, zero-filled (8 digits)
    Centavos,       // V: an amount as its centavos, zero-filled (15 digits)
    Data,           // D: dd/mm/yyyy
    Identificador,  // the declarant: a CNPJ, or "000" and a CPF
    Contraparte,    // a CNPJ/CPF as the declarant's, or a word ("MESMO CNPJ/CPF", "NÃO POSSUI")
};

struct CampoDeLinha {
    const char* campo;  // the column of the kind's table it is stored in
    FormatoDeLinha formato;
    int largura;
    bool soComEstado = false;  // present only in the variant with states
};

enum class TipoDeLinha { NotaEmitida = 1, Bilhete = 2, DocumentoRecebido = 3, Deducao = 4 };

struct LayoutDeLinha {
    TipoDeLinha tipo;
    const char* tabela;
    std::span<const CampoDeLinha> campos;
    // The date field whose month is the incidence; null for deductions,
    // whose variant follows the invoice they reduce.
    const char* dataDoMes;
};

extern const LayoutDeLinha kLinhaNotaEmitida, kLinhaBilhete, kLinhaDocumentoRecebido, kLinhaDeducao;
const LayoutDeLinha& LayoutDoTipo(TipoDeLinha tipo);

// A field's place in a line of the variant: its first position (from 1) and
// its width. Position 0 when the field is not in that variant or not in
// the kind at all.
struct PosicaoNaLinha {
    size_t posicao = 0;
    size_t largura = 0;
};
PosicaoNaLinha PosicaoDoCampo(const LayoutDeLinha& layout, std::string_view campo, bool comEstado);
// The length of a line of the variant, in characters.
size_t TamanhoDaLinha(const LayoutDeLinha& layout, bool comEstado);

// The characters of `campo` in `linha` (a line of the variant, one byte or
// one code point per character as the caller counts them: here, bytes of a
// line already in a single-byte code page); as much as the line has.
std::string_view CampoNaLinha(const LayoutDeLinha& layout, std::string_view linha, std::string_view campo,
                              bool comEstado);

// The text of a field, blanks trimmed, as UTF-8 (the line is Windows-1252).
std::string TextoDoCampo(const LayoutDeLinha& layout, std::string_view linha, std::string_view campo, bool comEstado);

}  // namespace zim
