// The record rules of the documents of services taken as the grid meets
// them: the retained ISS cut to cents, the collection code looked up on the
// first day of the month and offered on the document's day, the checks
// before storing in their order with the column each refusal sends the grid
// to, and the place a document of type "FORA" cannot name.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/errors.h"
#include "domain/grids.h"
#include "support/document_rows.h"

namespace zim {
namespace {

using test::kDeclarantCnpj;
using test::ZimWorld;

// The provider of the accepted document that preencheDocumento builds, a 14-digit CNPJ; the
// refusal cases swap it for an all-zero one, for kDeclarantCnpj or for "MESMO CNPJ/CPF" to reach
// the provider checks.
constexpr const char* kPrestador = "11444777000161";
// Collection codes of the shipped tables, open-ended from 2003-08-01.
constexpr const char* kRecolhimento5 = "90010";  // 5%
constexpr const char* kRecolhimento3 = "90020";  // 3%

// A document every rule accepts, in 04/2006: an "NFS" of series "A" from a
// provider in the municipality, without retention.
void preencheDocumento(Cursor& doc, double valor = 1000.0) {
    // The day is typed as text, as the grid takes it; the month and year are not set here, so the
    // date rests on the month the document was opened under.
    doc.setText("DT_EMIS_DOC", "15");
    doc.set("TP_DOC", "NFS");
    doc.set("TP_SERIE_DOC", "A");
    doc.set("NR_DOC", 10);
    doc.set("VL_DOC", valor);
    // With the state "ZR" and municipality "ÁGUA ROXA" below, this makes the document one from a
    // provider in the municipality; several refusal cases change just these three fields.
    doc.set("CD_CNPJ_CPF_PRES", kPrestador);
    doc.set("SG_ESTADO_DOC", "ZR");
    doc.set("NM_MUNI_DOC", "ÁGUA ROXA");
}

// A collection code of kind "R" with one period, written straight into the
// reference tables.
void addCodigo(ZimWorld& w, const char* codigo, const Date& inicio, std::optional<Date> fim, double aliquota) {
    // The code is written as its own collection code in NR_SERV_RECOL, with kind 'R', so the
    // lookup when NR_SERV_DOC is set can find it as a collection code.
    w.dtm->DBZIM.run("INSERT INTO servico (NR_SERV, DC_SERV, TP_SERV, NR_SERV_RECOL) VALUES (?, 'TESTE', 'R', ?)",
                     {codigo, codigo});
    // The detail row holds the period and the rate that the checks compare with the document's
    // month and day; `fim` gives the period's end, or none when the optional is empty.
    w.dtm->DBZIM.run(
        "INSERT INTO servico_detalhe (NR_SERV, DT_INI_SERV, DT_FIM_SERV, DC_SERV, TP_SERV, NR_SERV_RECOL, "
        "PC_ISS_SERV, TP_LIVRO_SERV, TP_INCID_SERV) VALUES (?, ?, ?, 'TESTE', 'R', ?, ?, '05', '1')",
        {codigo, inicio, Value(fim), codigo, aliquota});
}

// Outcome of one post: `texto` stays empty when the document was stored, and `coluna` is set only
// when the post threw and the session named a column to send the grid back to.
struct Recusa {
    std::string texto;
    std::optional<std::string> coluna;
};

// The first takeReturnColumn drops any column left by earlier change rules, so a column read after
// a failed post belongs to that post alone; only `erro` is caught, so any other exception fails
// the test.
Recusa grava(ZimWorld& w, Cursor& doc) {
    Recusa r;
    w.session.takeReturnColumn(grade::Documento_recebido);
    try {
        doc.post();
    } catch (const erro& e) {
        r.texto = e.what();
        r.coluna = w.session.takeReturnColumn(grade::Documento_recebido);
    }
    return r;
}

TEST(DocumentoRules, RetainedIssIsRateTimesBaseCutToCents) {
    struct Case {
        const char* codigo;
        double base;
        double aliquota;
        double iss;
    } cases[] = {
        {kRecolhimento5, 333.33, 5, 16.66},  // 16.6665 cut, not rounded
        {kRecolhimento3, 1000.0, 3, 30.0},
        {nullptr, 0, 0, 0},
    };
    // The last case sets no code and no base, so the stored document must carry rate 0 and ISS 0;
    // the first traces 333.33 × 5% = 16.6665 down to 16.66, with no rounding up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        ZimWorld w;
        Cursor& doc = test::newDocument(w);
        preencheDocumento(doc);
        // The code goes in before the base because choosing a code copies VL_DOC into VL_BASE_DOC;
        // setting the base afterwards replaces that copy with the case's base.
        if (c.codigo) {
            doc.set("NR_SERV_DOC", c.codigo);
            doc.set("VL_BASE_DOC", c.base);
        }
        // ASSERT rather than EXPECT, so a refused post ends the case before the rate and ISS of a
        // document that was not stored are compared.
        ASSERT_EQ(grava(w, doc).texto, "");
        EXPECT_DOUBLE_EQ(doc.asDouble("PC_ISS_RET"), c.aliquota);
        EXPECT_DOUBLE_EQ(doc.asDouble("VL_ISS_RET"), c.iss);
    }
}

TEST(DocumentoRules, ChoosingACodeCopiesTheValueIntoTheBaseAndClearingItZeroesRateAndBase) {
    ZimWorld w;
    Cursor& doc = test::newDocument(w);
    preencheDocumento(doc, 250.0);
    // Choosing the code both fills the base from the value of 250 and takes the code's 5% rate,
    // and the change rule prompts an information titled "Optante pelo simples".
    doc.set("NR_SERV_DOC", kRecolhimento5);
    EXPECT_DOUBLE_EQ(doc.asDouble("VL_BASE_DOC"), 250.0);
    EXPECT_DOUBLE_EQ(doc.asDouble("PC_ISS_RET"), 5.0);
    EXPECT_EQ(w.prompter.entries().back().kind, "information");
    EXPECT_EQ(w.prompter.entries().back().caption, "Optante pelo simples");

    // A base of 100 under the value of 250 raises a warning; the base is still kept, and the code
    // stays chosen.
    doc.set("VL_BASE_DOC", 100.0);
    EXPECT_EQ(w.prompter.entries().back().kind, "warning") << "a base below the value is a deduction";

    // A null Value clears the code, and with it both the base and the rate go back to 0.
    doc.set("NR_SERV_DOC", Value());
    EXPECT_DOUBLE_EQ(doc.asDouble("VL_BASE_DOC"), 0.0);
    EXPECT_DOUBLE_EQ(doc.asDouble("PC_ISS_RET"), 0.0);
}

TEST(DocumentoRules, CollectionCodeMustBeValidOnTheFirstDayOfTheMonthAndAvailableOnTheDocumentsDay) {
    struct Case {
        const char* what;
        const char* codigo;
        const char* avisoColuna;  // column of the change rule's warning
        std::string recusa;
    } cases[] = {
        {"unknown code", "99999", "NR_SERV_DOC", "Código de Recolhimento inválido!"},
        {"period ended before the month", "90901", "NR_SERV_DOC", "Código de Recolhimento inválido!"},
        {"period ended before the day", "90902", "DT_EMIS_DOC",
         "O código de recolhimento 90902 não está disponível para esta data!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZimWorld w;
        Cursor& doc = test::newDocument(w);
        // The codes are added after the document exists because they are looked up only when
        // NR_SERV_DOC is set. 90901 ends on 2006-03-31, before 2006-04-01, so it is invalid for
        // the month. 90902 still runs on 04-01 but ends on 04-10, before day 15.
        addCodigo(w, "90901", Date(2006, 1, 1), Date(2006, 3, 31), 5);
        addCodigo(w, "90902", Date(2006, 1, 1), Date(2006, 4, 10), 5);
        preencheDocumento(doc);
        // The change rule already refuses the code here, before any post, through the prompter and
        // a return column.
        doc.set("NR_SERV_DOC", c.codigo);
        EXPECT_EQ(w.prompter.texts().back(), c.recusa);
        // The warning's column differs by case: NR_SERV_DOC for a code unknown or ended before the
        // month, DT_EMIS_DOC for one unavailable only on the day. The post that follows always
        // returns to NR_SERV_DOC.
        EXPECT_EQ(w.session.takeReturnColumn(grade::Documento_recebido), c.avisoColuna);
        const Recusa r = grava(w, doc);
        EXPECT_EQ(r.texto, c.recusa);
        EXPECT_EQ(r.coluna, "NR_SERV_DOC");
        // A refused post leaves the cursor in edit, so the user's values survive for correction.
        EXPECT_TRUE(doc.inEdit());
    }
}

TEST(DocumentoRules, ChecksBeforeStoringRefuseTheFirstFaultAtItsColumn) {
    using Ajuste = std::function<void(Cursor&)>;
    struct Case {
        const char* what;
        Ajuste ajusta;
        std::string recusa;  // empty: stored
        std::optional<std::string> coluna;
        const char* mes = "04/2006";
    };
    // Each case breaks the rules it names and expects only the first refusal. Day is checked
    // before type, and series before number. An RPA with no number is refused only for its zero
    // value. A base without code is refused before the missing provider. The missing state and
    // municipality refusals name no column.
    const std::vector<Case> cases = {
        {"no day, no type", [](Cursor& d) { d.set("DT_EMIS_DOC", Value()); d.set("TP_DOC", Value()); },
         "O Dia de Emissão deve ser preenchido!", "DT_EMIS_DOC"},
        {"no type", [](Cursor& d) { d.set("TP_DOC", Value()); }, "O Tipo de Documento deve ser preenchido!", "TP_DOC"},
        {"NFS without series", [](Cursor& d) { d.set("TP_SERIE_DOC", Value()); },
         "A série do Documento deve ser preenchida!", "TP_SERIE_DOC"},
        {"NFS of series B", [](Cursor& d) { d.set("TP_SERIE_DOC", "B"); d.set("NR_DOC", Value()); },
         "Série do Documento inválida!", "TP_SERIE_DOC"},
        {"FAT without number", [](Cursor& d) { d.set("TP_DOC", "FAT"); d.set("NR_DOC", Value()); },
         "Número de Documento deve ser maior que zero", "NR_DOC"},
        {"CF numbered 0", [](Cursor& d) { d.set("TP_DOC", "CF"); d.set("NR_DOC", 0); },
         "Número de Documento deve ser maior que zero", "NR_DOC"},
        {"RPA without number or value", [](Cursor& d) { d.set("TP_DOC", "RPA"); d.set("NR_DOC", Value()); d.set("VL_DOC", 0.0); },
         "O Valor do Documento deve ser maior que zero!", "VL_DOC"},
        {"base without code", [](Cursor& d) { d.set("VL_BASE_DOC", 100.0); d.set("CD_CNPJ_CPF_PRES", Value()); },
         "A base de cálculo somente deve ser maior que zero quando houver um código de recolhimento selecionado!",
         "VL_BASE_DOC"},
        {"no provider", [](Cursor& d) { d.set("CD_CNPJ_CPF_PRES", "00000000000000"); },
         "O CNPJ/CPF do Prestador deve ser preenchido!", "CD_CNPJ_CPF_PRES"},
        {"declarant as provider abroad",
         [](Cursor& d) { d.set("CD_CNPJ_CPF_PRES", kDeclarantCnpj); d.set("SG_ESTADO_DOC", "EX"); d.set("NM_MUNI_DOC", "EXTERIOR"); },
         "O CNPJ/CPF do Prestador deve ser diferente do CNPJ/CPF do Declarante!", "CD_CNPJ_CPF_PRES"},
        {"no state from 04/2006", [](Cursor& d) { d.set("SG_ESTADO_DOC", Value()); d.set("NM_MUNI_DOC", "ÁGUA ROXA"); },
         "O Estado do prestador deve ser preenchido!", std::nullopt},
        {"no municipality", [](Cursor& d) { d.set("NM_MUNI_DOC", Value()); },
         "O Município do prestador deve ser preenchido!", std::nullopt},
        {"unknown state", [](Cursor& d) { d.set("SG_ESTADO_DOC", "XX"); d.set("NM_MUNI_DOC", "ÁGUA ROXA"); },
         "Estado inválido!", "SG_ESTADO_DOC"},
        {"municipality of another state", [](Cursor& d) { d.set("SG_ESTADO_DOC", "SP"); d.set("NM_MUNI_DOC", "ÁGUA ROXA"); },
         "Município inválido!", "NM_MUNI_DOC"},
        {"not a category before 04/2006", [](Cursor& d) { d.set("SG_ESTADO_DOC", Value()); d.set("NM_MUNI_DOC", "ADAMANTINA"); },
         "Município inválido!", "NM_MUNI_DOC", "03/2006"},
        {"receipt without number from the same provider",
         [](Cursor& d) { d.set("TP_DOC", "R"); d.set("NR_DOC", Value()); d.set("CD_CNPJ_CPF_PRES", "MESMO CNPJ/CPF"); d.set("NM_MUNI_DOC", "ÁGUA ROXA"); },
         "", std::nullopt},
        {"no state before 04/2006", [](Cursor& d) { d.set("SG_ESTADO_DOC", Value()); d.set("NM_MUNI_DOC", "OUTROS MUNICÍPIOS"); },
         "", std::nullopt, "03/2006"},
    };
    // Every case gets a new world and document, so no stored row or prompt carries over; c.mes
    // lets the cases from before 04/2006 open in 03/2006.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZimWorld w;
        Cursor& doc = test::newDocument(w, c.mes);
        preencheDocumento(doc);
        // The adjustment runs after the accepted document is filled, so each case differs from it
        // only in the fields it sets.
        c.ajusta(doc);
        const Recusa r = grava(w, doc);
        EXPECT_EQ(r.texto, c.recusa);
        // A stored case must leave exactly one row in documento_recebido; a refused one must name
        // its column, or none, and keep the row in edit.
        if (c.recusa.empty()) {
            EXPECT_EQ(w.count("documento_recebido"), 1);
        } else {
            EXPECT_EQ(r.coluna, c.coluna);
            EXPECT_TRUE(doc.inEdit());
        }
    }
}

TEST(DocumentoRules, AFORADocumentCannotNameTheMunicipalityItself) {
    struct Case {
        const char* mes;
        const char* estado;
        const char* municipio;
        const char* coluna;  // where the grid goes; null: stored
    } cases[] = {
        {"04/2006", "ZR", "ÁGUA ROXA", "NM_MUNI_DOC"},
        {"03/2006", nullptr, "ÁGUA ROXA", "SG_ESTADO_DOC"},
        {"04/2006", "SP", "ADAMANTINA", nullptr},
        {"03/2006", nullptr, "OUTROS MUNICÍPIOS", nullptr},
    };
    // FORA in 04/2006 naming the municipality itself is sent back to NM_MUNI_DOC. In 03/2006 with
    // no state it goes to SG_ESTADO_DOC. A municipality of another state, or "OUTROS MUNICÍPIOS",
    // is stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mes) + " " + c.municipio);
        ZimWorld w;
        Cursor& doc = test::newDocument(w, c.mes);
        preencheDocumento(doc);
        doc.set("TP_DOC", "FORA");
        // A case without a state clears the field with a null Value instead of passing a null
        // pointer.
        doc.set("SG_ESTADO_DOC", c.estado ? Value(c.estado) : Value());
        doc.set("NM_MUNI_DOC", c.municipio);
        // The prompts left by the change rules are cleared, so only what the post prompts is
        // compared.
        w.prompter.clear();
        const Recusa r = grava(w, doc);
        if (!c.coluna) {
            EXPECT_EQ(r.texto, "");
            EXPECT_EQ(w.count("documento_recebido"), 1);
            continue;
        }
        // A refused FORA document prompts exactly one message, the incompatibility, apart from the
        // exception's text.
        EXPECT_EQ(w.prompter.texts(),
                  std::vector<std::string>{"O Município do Prestador está incompatível com o tipo de nota fiscal."});
        // rfind at position 0 checks that the exception's text starts with this prefix; the rest
        // of the text is not compared.
        EXPECT_EQ(r.texto.rfind("Ocorreu um erro na gravação do documento: ", 0), 0u) << r.texto;
        EXPECT_EQ(r.coluna, c.coluna);
        // The refusal also clears the municipality, and no row reaches documento_recebido.
        EXPECT_TRUE(doc.isNull("NM_MUNI_DOC"));
        EXPECT_EQ(w.count("documento_recebido"), 0);
    }
}

}  // namespace
}  // namespace zim
