// The four kinds of text line: every field where the layouts of the files
// put it, in both variants, and the lengths the import checks.
#include <gtest/gtest.h>

#include <string>

#include "interchange/line_layouts.h"

namespace zim {
namespace {

// Describes one expected field: its layout, name, 1-based start in each variant, and width.
struct Posicao {
    const LayoutDeLinha* layout;
    const char* campo;
    size_t semEstado, comEstado;  // 0: not in that variant
    size_t largura;
};

// Fields before the state start at the same place in both variants. The 2-character state pushes
// each later field 2 characters on, so NM_MUNI_NF moves from 93 to 95. The ticket line has no
// state and is the same in both variants.
TEST(LineLayouts, FieldsStandWhereTheFilesPutThem) {
    const LayoutDeLinha* nf = &kLinhaNotaEmitida;
    const LayoutDeLinha* ing = &kLinhaBilhete;
    const LayoutDeLinha* doc = &kLinhaDocumentoRecebido;
    const LayoutDeLinha* ded = &kLinhaDeducao;
    const Posicao casos[] = {
        {nf, "CD_CNPJ_CPF_DEC", 1, 1, 14},    {nf, "TP_NF", 15, 15, 5},         {nf, "TP_SERIE_NF", 20, 20, 5},
        {nf, "NR_NF", 25, 25, 8},             {nf, "NR_SERV", 33, 33, 5},       {nf, "IN_SIT_NF", 38, 38, 1},
        {nf, "DT_EMIS_NF", 39, 39, 10},       {nf, "VL_NF", 49, 49, 15},        {nf, "VL_ISS_TOM", 64, 64, 15},
        {nf, "CD_CNPJ_CPF_TOM", 79, 79, 14},  {nf, "SG_ESTADO_NF", 0, 93, 2},   {nf, "NM_MUNI_NF", 93, 95, 50},
        {nf, "DC_OBS_NF", 143, 145, 200},     {nf, "NR_NF_FINAL", 343, 345, 8}, {nf, "DC_COMPL_NF", 351, 353, 100},
        {nf, "TP_ISEN_NF", 451, 453, 5},
        {ing, "NR_SERV", 15, 15, 5},          {ing, "TP_ING", 20, 20, 1},       {ing, "DT_ING", 21, 21, 10},
        {ing, "NR_INI_ING", 31, 31, 8},       {ing, "NR_FIM_ING", 39, 39, 8},   {ing, "QT_ING", 47, 47, 8},
        {ing, "VL_ING", 55, 55, 15},          {ing, "NR_GUIA_ING", 70, 70, 8},  {ing, "DC_OBS_ING", 78, 78, 200},
        {ing, "IN_SIT_ING", 278, 278, 1},
        {doc, "TP_DOC", 15, 15, 5},           {doc, "TP_SERIE_DOC", 20, 20, 5}, {doc, "NR_DOC", 25, 25, 8},
        {doc, "DT_EMIS_DOC", 33, 33, 10},     {doc, "VL_DOC", 43, 43, 15},      {doc, "NR_SERV_DOC", 58, 58, 5},
        {doc, "VL_BASE_DOC", 63, 63, 15},     {doc, "CD_CNPJ_CPF_PRES", 78, 78, 14},
        {doc, "SG_ESTADO_DOC", 0, 92, 2},     {doc, "NM_MUNI_DOC", 92, 94, 50}, {doc, "DC_OBS_DOC", 142, 144, 200},
        {ded, "TP_NF", 15, 15, 5},            {ded, "TP_SERIE_NF", 20, 20, 5},  {ded, "NR_NF", 25, 25, 8},
        {ded, "TP_DED", 33, 33, 1},           {ded, "NM_RZSOC_DED", 34, 34, 100}, {ded, "DT_EMIS_DED", 134, 134, 10},
        {ded, "NR_DOC_DED", 144, 144, 8},     {ded, "VL_DOC_DED", 152, 152, 15}, {ded, "CD_CNPJ_CPF_DED", 167, 167, 14},
        {ded, "SG_ESTADO_DED", 0, 181, 2},    {ded, "NM_MUNI_DED", 181, 183, 50}, {ded, "VL_DED", 231, 233, 15},
    };
    for (const Posicao& c : casos) {
        SCOPED_TRACE(std::string(c.layout->tabela) + "." + c.campo);
        const PosicaoNaLinha sem = PosicaoDoCampo(*c.layout, c.campo, false);
        const PosicaoNaLinha com = PosicaoDoCampo(*c.layout, c.campo, true);
        EXPECT_EQ(sem.posicao, c.semEstado);
        EXPECT_EQ(com.posicao, c.comEstado);
        // Widths are checked only in the variant with state, where every field is present.
        EXPECT_EQ(com.largura, c.largura);
    }
    // An unknown field gives position 0, the same marker as a field absent from a variant.
    EXPECT_EQ(PosicaoDoCampo(kLinhaNotaEmitida, "NAO_EXISTE", true).posicao, 0u);
}

// Each length is where the last field ends: TP_ISEN_NF at 451 plus 5 gives 455. The variants with
// state are 2 longer, except the ticket line. LayoutDoTipo must return this very object for the
// layout's own type.
TEST(LineLayouts, LinesHaveTheLengthsOfTheirVariants) {
    const struct {
        const LayoutDeLinha& layout;
        size_t semEstado, comEstado;
    } casos[] = {{kLinhaNotaEmitida, 455, 457}, {kLinhaBilhete, 278, 278}, {kLinhaDocumentoRecebido, 341, 343},
                 {kLinhaDeducao, 245, 247}};
    for (const auto& c : casos) {
        EXPECT_EQ(TamanhoDaLinha(c.layout, false), c.semEstado) << c.layout.tabela;
        EXPECT_EQ(TamanhoDaLinha(c.layout, true), c.comEstado) << c.layout.tabela;
        EXPECT_EQ(&LayoutDoTipo(c.layout.tipo), &c.layout);
    }
    // The invoice's month is characters 41 to 48 of the line ("/mm/yyyy" of its date of issue).
    const std::string linha = std::string(38, ' ') + "15/04/2006" + std::string(409, ' ');
    EXPECT_EQ(CampoNaLinha(kLinhaNotaEmitida, linha, "DT_EMIS_NF", true).substr(2), linha.substr(40, 8));
    // A line shorter than the field's position gives empty text.
    EXPECT_EQ(CampoNaLinha(kLinhaNotaEmitida, "curta", "DT_EMIS_NF", true), "");
}

}  // namespace
}  // namespace zim
