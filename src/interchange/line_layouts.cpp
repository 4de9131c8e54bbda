/*
 * Declares the field tables of the four kinds of fixed-width line and derives positions, lengths,
 * raw field slices and decoded texts from them. Each layout pairs a kind with its table name, its
 * fields in line order and the date field that gives its month. A field marked as state-only is
 * counted only in the variant with states, so positions and lengths are computed by walking the
 * table and skipping it when needed.
 */
#include "interchange/line_layouts.h"

#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"

namespace zim {

namespace {

using enum FormatoDeLinha;

// The widths add up to 457 with the state field and 455 without it, which are the two lengths the
// invoice import accepts.
const CampoDeLinha kNotaEmitida[] = {
    {"CD_CNPJ_CPF_DEC", Identificador, 14},
    {"TP_NF", Texto, 5},
    {"TP_SERIE_NF", Texto, 5},
    {"NR_NF", Inteiro, 8},
    {"NR_SERV", Codigo, 5},
    {"IN_SIT_NF", Texto, 1},
    {"DT_EMIS_NF", Data, 10},
    {"VL_NF", Centavos, 15},
    {"VL_ISS_TOM", Centavos, 15},
    {"CD_CNPJ_CPF_TOM", Contraparte, 14},
    {"SG_ESTADO_NF", Texto, 2, true},
    {"NM_MUNI_NF", Texto, 50},
    {"DC_OBS_NF", Texto, 200},
    // The invoice's complement.
    {"NR_NF_FINAL", Inteiro, 8},
    {"DC_COMPL_NF", Texto, 100},
    {"TP_ISEN_NF", Texto, 5},
};

const CampoDeLinha kBilhete[] = {
    {"CD_CNPJ_CPF_DEC", Identificador, 14},
    {"NR_SERV", Codigo, 5},
    {"TP_ING", Texto, 1},
    {"DT_ING", Data, 10},
    {"NR_INI_ING", Inteiro, 8},
    {"NR_FIM_ING", Inteiro, 8},
    {"QT_ING", Inteiro, 8},
    {"VL_ING", Centavos, 15},
    {"NR_GUIA_ING", Inteiro, 8},
    {"DC_OBS_ING", Texto, 200},
    {"IN_SIT_ING", Texto, 1},
};

const CampoDeLinha kDocumentoRecebido[] = {
    {"CD_CNPJ_CPF_DEC", Identificador, 14},
    {"TP_DOC", Texto, 5},
    {"TP_SERIE_DOC", Texto, 5},
    {"NR_DOC", Inteiro, 8},
    {"DT_EMIS_DOC", Data, 10},
    {"VL_DOC", Centavos, 15},
    {"NR_SERV_DOC", Codigo, 5},
    {"VL_BASE_DOC", Centavos, 15},
    {"CD_CNPJ_CPF_PRES", Contraparte, 14},
    {"SG_ESTADO_DOC", Texto, 2, true},
    {"NM_MUNI_DOC", Texto, 50},
    {"DC_OBS_DOC", Texto, 200},
};

const CampoDeLinha kDeducao[] = {
    {"CD_CNPJ_CPF_DEC", Identificador, 14},
    {"TP_NF", Texto, 5},
    {"TP_SERIE_NF", Texto, 5},
    {"NR_NF", Inteiro, 8},
    {"TP_DED", Texto, 1},
    {"NM_RZSOC_DED", Texto, 100},
    {"DT_EMIS_DED", Data, 10},
    {"NR_DOC_DED", Inteiro, 8},
    {"VL_DOC_DED", Centavos, 15},
    {"CD_CNPJ_CPF_DED", Identificador, 14},
    {"SG_ESTADO_DED", Texto, 2, true},
    {"NM_MUNI_DED", Texto, 50},
    {"VL_DED", Centavos, 15},
};

}  // namespace

// The fourth member is the date field whose month chooses the variant; deductions have none.
const LayoutDeLinha kLinhaNotaEmitida{TipoDeLinha::NotaEmitida, "nf_emitida", kNotaEmitida, "DT_EMIS_NF"};
const LayoutDeLinha kLinhaBilhete{TipoDeLinha::Bilhete, "ingresso", kBilhete, "DT_ING"};
const LayoutDeLinha kLinhaDocumentoRecebido{TipoDeLinha::DocumentoRecebido, "documento_recebido",
                                            kDocumentoRecebido, "DT_EMIS_DOC"};
const LayoutDeLinha kLinhaDeducao{TipoDeLinha::Deducao, "deducao", kDeducao, nullptr};

// Deducao, and any value outside the four enumerators, falls through to the deduction layout.
const LayoutDeLinha& LayoutDoTipo(TipoDeLinha tipo) {
    switch (tipo) {
        case TipoDeLinha::NotaEmitida: return kLinhaNotaEmitida;
        case TipoDeLinha::Bilhete: return kLinhaBilhete;
        case TipoDeLinha::DocumentoRecebido: return kLinhaDocumentoRecebido;
        case TipoDeLinha::Deducao: break;
    }
    return kLinhaDeducao;
}

// Positions start at 1 and add the widths of the fields before the wanted one. For example, NR_NF
// is at 1 + 14 + 5 + 5 = 25 with width 8. In the variant without states the state field is
// skipped, so every later field moves two characters to the left. An unknown name returns position
// 0.
PosicaoNaLinha PosicaoDoCampo(const LayoutDeLinha& layout, std::string_view campo, bool comEstado) {
    size_t posicao = 1;
    for (const CampoDeLinha& c : layout.campos) {
        if (c.soComEstado && !comEstado) continue;
        if (campo == c.campo) return {posicao, size_t(c.largura)};
        posicao += size_t(c.largura);
    }
    return {};
}

size_t TamanhoDaLinha(const LayoutDeLinha& layout, bool comEstado) {
    size_t tamanho = 0;
    for (const CampoDeLinha& c : layout.campos)
        if (comEstado || !c.soComEstado) tamanho += size_t(c.largura);
    return tamanho;
}

std::string_view CampoNaLinha(const LayoutDeLinha& layout, std::string_view linha, std::string_view campo,
                              bool comEstado) {
    const PosicaoNaLinha p = PosicaoDoCampo(layout, campo, comEstado);
    // A field absent from the variant yields an empty view instead of a slice.
    if (p.posicao == 0) return {};
    return celula::Corta(linha, p.posicao, p.largura);
}

std::string TextoDoCampo(const LayoutDeLinha& layout, std::string_view linha, std::string_view campo, bool comEstado) {
    const std::string_view t = celula::LeTexto(CampoNaLinha(layout, linha, campo, comEstado));
    auto utf8 = DeWindows1252(t);
    // When the Windows-1252 conversion fails, the raw trimmed bytes are returned unchanged.
    return utf8 ? *utf8 : std::string(t);
}

}  // namespace zim
