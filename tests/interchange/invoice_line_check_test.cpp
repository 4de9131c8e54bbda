// The checks of an issued-invoice line of an import: each line written by
// hand at the positions of the layout, in both variants.
#include <gtest/gtest.h>

#include <map>

#include "interchange/invoice_line_check.h"
#include "interchange/line_layouts.h"
#include "support/fixture.h"
#include "support/text_lines.h"

namespace zim {
namespace {

using Tipo = EntradaDaLinha::Tipo;

}  // namespace

// Lets gtest print an entry in failure messages as its numeric kind and text. It is defined in
// namespace zim rather than in the unnamed namespace, so lookup by argument type can find it.
void PrintTo(const EntradaDaLinha& e, std::ostream* os) { *os << int(e.tipo) << ":" << e.texto; }

namespace {

// Each check writes a good invoice line with number 10, applies the field changes, then checks the
// line for declarant 11222333000181 with CCM 12345679. `nota` receives the invoice the line gives.
class InvoiceLineCheck : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.updateReference()); }
    // `comEstado` picks the layout variant with the state field. Without it, the date moves to
    // 15/03/2006 and the state field is removed before the line is written. `fora` is passed along
    // with the declarant's identifiers.
    std::vector<EntradaDaLinha> confere(std::map<std::string, std::string> mudancas, bool comEstado = true,
                                        bool fora = false) {
        auto campos = test::NotaBoa(10, comEstado ? "15/04/2006" : "15/03/2006");
        for (auto& [campo, valor] : mudancas) campos[campo] = valor;
        if (!comEstado) campos.erase("SG_ESTADO_NF");
        // A new check is built on the world's database for every call.
        ConferenciaDeNotas conferencia(w.dtm->DBZIM);
        return conferencia.confere(test::LinhaDe(kLinhaNotaEmitida, campos, comEstado), {"11222333000181", "12345679", fora}, nota);
    }
    test::ZimWorld w;
    NotaDaLinha nota;
};

TEST_F(InvoiceLineCheck, EachCheckGivesItsEntryInOrder) {
    // E builds error entries and W builds warning entries. The whole list is compared, so each
    // case also fixes the order and count of its messages.
    const auto E = [](const char* t) { return EntradaDaLinha{Tipo::Erro, t}; };
    const auto W = [](const char* t) { return EntradaDaLinha{Tipo::Aviso, t}; };
    const char* situacao = "- Situação da Nota Fiscal inválida.";
    // Each case gives a name, the changes to the good line, the exact entries expected, and the
    // variant flags. An empty list means the line is accepted.
    struct Caso {
        const char* nome;
        std::map<std::string, std::string> mudancas;
        std::vector<EntradaDaLinha> entradas;
        bool comEstado = true;
        bool fora = false;
    } casos[] = {
        {"accepted", {}, {}},
        {"no type", {{"TP_NF", ""}}, {E("- Tipo da Nota Fiscal deve ser preenchido."), E("- Tipo da Nota Fiscal inválido.")}},
        {"unknown type, outside", {{"TP_NF", "XYZ"}}, {}, true, true},
        {"NFS of series B", {{"TP_SERIE_NF", "B"}}, {E("- Série da Nota Fiscal inválida.")}},
        {"number not a number", {{"NR_NF", "0000001X"}}, {E("- Número da Nota Fiscal inválido.")}},
        {"number zero", {{"NR_NF", "00000000"}}, {E("- Número da Nota Fiscal deve ser maior que zero.")}},
        {"CF not taxed", {{"TP_NF", "CF"}, {"IN_SIT_NF", "F"}, {"DC_OBS_NF", "Z 12"}, {"NR_NF_FINAL", "00000020"}},
         {E("- Situação do Cupom Fiscal inválida."), W("- O Município selecionado está incompatível com a situação do documento fiscal.")}},
        {"outside, cancelled", {{"IN_SIT_NF", "C"}, {"DC_OBS_NF", "ERRO"}}, {E(situacao)}, true, true},
        {"no date", {{"DT_EMIS_NF", "31/04/2006"}}, {E("- Data de emissão da Nota Fiscal inválida.")}},
        {"value zero", {{"VL_NF", "000000000000000"}}, {W("- Valor da Nota Fiscal está zerado.")}},
        {"retained above the tax", {{"VL_ISS_TOM", "000000000100000"}},
         {W("- Valor do imposto retido é maior que o valor do imposto devido")}},
        {"cancelled without reason", {{"IN_SIT_NF", "C"}},
         {E("- Motivo do cancelamento da Nota Fiscal deve ser preenchido como Observações.")}},
        {"taker is the declarant", {{"CD_CNPJ_CPF_TOM", "11222333000181"}},
         {E("- CNPJ ou CPF do tomador da Nota Fiscal está igual ao CNPJ ou CPF do declarante.")}},
        {"taker missing", {{"CD_CNPJ_CPF_TOM", "00000000000000"}},
         {W("- CNPJ ou CPF do tomador da Nota Fiscal não está preenchido.")}},
        {"taker a bad CPF", {{"CD_CNPJ_CPF_TOM", "00012345678900"}},
         {W("- CNPJ ou CPF do tomador da Nota Fiscal inválido.")}},
        {"unknown state", {{"SG_ESTADO_NF", "XX"}},
         {E("- Estado da Nota Fiscal inválido."), E("- Município da Nota Fiscal inválido.")}},
        {"a municipality before states", {{"NM_MUNI_NF", "SÃO PAULO"}}, {E("- Município da Nota Fiscal inválido.")}, false},
        {"exempt without object", {{"TP_NF", "NFFS"}, {"IN_SIT_NF", "I"}}, {E("- Objeto de Isenção da Nota Fiscal Isenta deve ser preenchido.")}},
        {"NFSS range backwards", {{"TP_NF", "NFSS"}, {"NR_NF_FINAL", "00000005"}},
         {E("- Número final da Nota Fiscal deve ser maior que o número inicial.")}},
    };
    // SCOPED_TRACE labels any failure with the case name.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(confere(c.mudancas, c.comEstado, c.fora), c.entradas);
    }
}

// A clean NFFS line with a blank series gets series "-". The taker "00011144477735" is stored as
// the 11 digits "11144477735". The month is the first day of the month of issue, and the value is
// 100000 hundredths.
TEST_F(InvoiceLineCheck, TheLineGivesTheInvoiceToStore) {
    EXPECT_TRUE(confere({{"TP_NF", "NFFS"}, {"TP_SERIE_NF", ""}, {"CD_CNPJ_CPF_TOM", "00011144477735"}}).empty());
    EXPECT_EQ(nota.serie, "-");
    EXPECT_EQ(nota.tomador, "11144477735");
    EXPECT_EQ(nota.mes, Date(2006, 4, 1));
    EXPECT_EQ(*nota.valor, Currency::fromHundredths(100000));
    EXPECT_GT(nota.aliquota, 0);
    EXPECT_EQ(nota.municipio, "ÁGUA ROXA");

    // A lost NFSS: the complements are left to the user, the book's page is still asked for.
    EXPECT_EQ(confere({{"TP_NF", "NFSS"}, {"IN_SIT_NF", "E"}}),
              (std::vector<EntradaDaLinha>{
                  {Tipo::EntradaInteira, "Atenção: Insira manualmente os complementos desta nota fiscal."},
                  {Tipo::Erro, "- Número e Página do Livro 57 da Nota Fiscal Extraviada deve ser preenchido."}}));
}

// A stored invoice for 03/2006 with the same type, series and number as the good line fails the
// April line. Its single whole-line error takes the place of every other entry.
TEST_F(InvoiceLineCheck, AnInvoiceAlreadyStoredInAnyMonthFailsTheLine) {
    w.ensureInvoice("11222333000181", "12345679", "NFS", "A", 10, "03/2006", "01011");
    EXPECT_EQ(confere({}), (std::vector<EntradaDaLinha>{
                               {Tipo::ErroInteiro, "- Importação não poderá ser feita. Nota Fiscal já cadastrada."}}));
}

}  // namespace
}  // namespace zim
