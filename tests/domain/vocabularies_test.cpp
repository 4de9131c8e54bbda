// Code lists: the captions offered in the grids must come back as their codes
// once typed, the model list must produce valid stored types, and the
// situations and series follow the type and the qualification.
#include <gtest/gtest.h>

#include <set>

#include "domain/cell_entry.h"
#include "domain/vocabularies.h"
#include "store/schema.h"

namespace zim {
namespace {

// What a caption chosen in a trim-and-upper cell becomes in a field of `width`
// characters: the cursor keeps the first characters and drops trailing blanks.
std::string storedAs(const std::string& caption, size_t width) {
    // Example with width 3: "  ab c " is trimmed and upper-cased to "AB C", cut to "AB ", then
    // loses its trailing blank, giving "AB".
    std::string s = Normaliza(caption, Normalizacao::AparaEMaiusculas).substr(0, width);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Each invoice and document type caption, cut to the 5 characters of TP_NF and TP_DOC, must equal
// its code, and that code must pass validation. A typed caption can then only store a valid type.
TEST(Vocabularies, EveryTypeCaptionIsStoredAsItsCode) {
    for (const auto& t : TiposNotaFiscal()) {
        EXPECT_EQ(storedAs(t.legenda, 5), t.codigo) << t.legenda;
        EXPECT_TRUE(TipoNotaFiscalValido(t.codigo)) << t.codigo;
    }
    for (const auto& t : TiposDocumento()) {
        EXPECT_EQ(storedAs(t.legenda, 5), t.codigo) << t.legenda;
        EXPECT_TRUE(TipoDocumentoValido(t.codigo)) << t.codigo;
    }
}

TEST(Vocabularies, EverySituationAndSeriesCaptionIsStoredAsItsCode) {
    // Situations are checked under qualifications 1 and 2 across one type of each kind, because
    // the offered list changes with both. Situation and series codes are one character wide.
    for (const std::string tpDec : {"1", "2"})
        for (const std::string tipo : {"CF", "NFS", "NFSS", "NFFS", "M01"})
            for (const auto& s : SituacoesNF(tipo, tpDec)) EXPECT_EQ(storedAs(s.legenda, 1), s.codigo) << s.legenda;
    for (const auto& s : SituacoesIngresso()) EXPECT_EQ(storedAs(s.legenda, 1), s.codigo) << s.legenda;
    for (const auto& s : SeriesDocumento()) EXPECT_EQ(storedAs(s.legenda, 1), s.codigo) << s.legenda;
    // The no-series caption must reduce to the no-series code in a 5-character field.
    EXPECT_EQ(storedAs(LegendaSemSerie, 5), SemSerie);
}

// The stored types of the 26 fiscal models, written out as the declaration's
// vocabulary lists them.
const std::set<std::string> kTiposModelo = {"M01",  "M01A", "M01F", "M01AF", "M02",  "M04",  "M04F",
                                            "M06",  "M07",  "M07F", "M08",   "M09",  "M10",  "M11",
                                            "M13",  "M14",  "M15",  "M16",   "M17",  "M18",  "M20",
                                            "M21",  "M21F", "M22",  "M22F",  "M25"};

// The 26 models run from key 01 to key 25. Each stored type must come from TipoDoModelo and fit 5
// characters. Because the set of types must equal the 26-entry kTiposModelo, no two models may
// share a type and none may be missing.
TEST(Vocabularies, ModelListGivesTheTwentySixStoredTypesThatFitTheField) {
    const auto& modelos = ModelosFiscais();
    ASSERT_EQ(modelos.size(), 26u);
    EXPECT_EQ(modelos.front().chave, "01");
    EXPECT_EQ(modelos.back().chave, "25");
    std::set<std::string> tipos;
    for (const auto& m : modelos) {
        EXPECT_EQ(m.tipo, TipoDoModelo(m.chave));
        EXPECT_LE(m.tipo.size(), 5u) << m.tipo;  // TP_NF and TP_DOC are text 5
        tipos.insert(m.tipo);
    }
    EXPECT_EQ(tipos, kTiposModelo);
    // Letters in a key are kept: 01AF gives M01AF.
    EXPECT_EQ(TipoDoModelo("01AF"), "M01AF");
}

// Every model type is valid for both invoices and documents. The negative list shows the match is
// exact: case, surrounding blanks, a missing "M", extra letters and numbers without a model all
// fail.
TEST(Vocabularies, OnlyTheTypesOfTheModelsAreModelTypes) {
    for (const auto& tipo : kTiposModelo) {
        EXPECT_TRUE(EhTipoModelo(tipo)) << tipo;
        EXPECT_TRUE(TipoNotaFiscalValido(tipo)) << tipo;
        EXPECT_TRUE(TipoDocumentoValido(tipo)) << tipo;
    }
    // Numbers no model has, a model's key without its "M", near spellings and
    // the other types.
    for (const std::string tipo : {"M03", "M05", "M12", "M19", "M23", "M24", "M26", "M01B", "M02F", "M25F", "01",
                                   "01AF", "m01", "M1", "M01 ", " M01", "M", "", "MISTA", "NFS", "CF", "RPA"})
        EXPECT_FALSE(EhTipoModelo(tipo)) << tipo;
}

// RPA, FORA and NADA are valid only for documents. MISTA, NFS and model types are valid for both.
// M03, lowercase nfs, the empty text and a type longer than five characters are valid for neither.
TEST(Vocabularies, TypeSetsDifferBetweenInvoicesAndDocuments) {
    struct Case {
        const char* tipo;
        bool notaFiscal, documento;
    } cases[] = {
        {"NFS", true, true},   {"MISTA", true, true}, {"M25", true, true},   {"RPA", false, true},
        {"FORA", false, true}, {"NADA", false, true}, {"M03", false, false}, {"M", false, false},
        {"nfs", false, false}, {"", false, false},    {"XYZ", false, false}, {"M01AFX", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TipoNotaFiscalValido(c.tipo), c.notaFiscal) << c.tipo;
        EXPECT_EQ(TipoDocumentoValido(c.tipo), c.documento) << c.tipo;
    }
}

// Joins the one-character codes in list order, so an expectation such as "TFCE" also fixes the
// order of the offered situations.
std::string codes(const std::vector<CodigoLegenda>& list) {
    std::string s;
    for (const auto& c : list) s += c.codigo;
    return s;
}

TEST(Vocabularies, SituationsFollowTypeAndQualification) {
    struct Case {
        const char* tipo;
        const char* tpDec;
        const char* allowed;
    } cases[] = {
        {"CF", "1", "T"},     {"NFS", "1", "TFCE"},  {"NFSS", "3", "TFCE"}, {"NFFS", "1", "TIFCE"},
        {"M01AF", "5", "TIFCE"}, {"MISTA", "1", "TIFCE"}, {"XYZ", "1", ""},    {"CF", "2", "TIF"},
        {"NFS", "2", "TIF"},  {"XYZ", "2", "TIF"},
    };
    for (const auto& c : cases) EXPECT_EQ(codes(SituacoesNF(c.tipo, c.tpDec)), c.allowed) << c.tipo << " " << c.tpDec;
    // F is refused for a CF under qualification 1 but allowed under 2. C is not among the
    // qualification-2 situations at all.
    EXPECT_FALSE(SituacaoNFPermitida("CF", "F", "1"));
    EXPECT_TRUE(SituacaoNFPermitida("CF", "F", "2"));
    EXPECT_FALSE(SituacaoNFPermitida("NFFS", "C", "2"));
}

TEST(Vocabularies, SituationCaptionsChangeWithQualificationAndType) {
    // Returns the caption of the code when the type and qualification offer it, and an empty
    // string otherwise.
    auto caption = [](const char* tipo, const char* tpDec, const char* codigo) {
        for (const auto& s : SituacoesNF(tipo, tpDec))
            if (s.codigo == codigo) return s.legenda;
        return std::string();
    };
    EXPECT_NE(caption("NFS", "1", "T"), caption("NFS", "2", "T"));
    EXPECT_EQ(caption("NFFS", "1", "I"), caption("NFFS", "2", "I"));
    EXPECT_NE(caption("NFS", "1", "F"), caption("NFFS", "1", "F"));
    EXPECT_EQ(caption("NFFS", "1", "F"), caption("M07", "1", "F"));
    EXPECT_NE(caption("NFFS", "2", "F"), caption("NFFS", "1", "F"));
}

// NFFS, model types and MISTA default to "-", and NFSS defaults to "A". Other types have an empty
// default. NFS offers four series, NFSS offers two and CF offers none.
TEST(Vocabularies, DefaultAndOfferedSeries) {
    struct Case {
        const char* tipo;
        const char* padrao;
    } cases[] = {{"NFFS", "-"}, {"NFSS", "A"}, {"M01", "-"}, {"MISTA", "-"}, {"NFS", ""}, {"CF", ""}, {"FAT", ""}};
    for (const auto& c : cases) EXPECT_EQ(SeriePadrao(c.tipo), c.padrao) << c.tipo;
    EXPECT_EQ(SeriesOferecidasNF("NFS"), (std::vector<std::string>{"A", "C", "D", "E"}));
    EXPECT_EQ(SeriesOferecidasNF("NFSS"), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(SeriesOferecidasNF("CF").empty());
    // The accepted series begin with an upper-case A, C, D or E, alone or followed by a digit. B,
    // lowercase letters, a dash and the empty text are refused.
    for (const char* s : {"A", "C1", "D", "E2"}) EXPECT_TRUE(SerieNFSValida(s)) << s;
    for (const char* s : {"", "B", "a", "-"}) EXPECT_FALSE(SerieNFSValida(s)) << s;
}

// Only regime M appends the reduction: 40 prints as "40", 12.5 with a decimal comma, and no value
// leaves just " %". N gives the same caption with or without a reduction, F has no percentage, and
// an unknown regime gives empty text.
TEST(Vocabularies, RegimeCaptionCarriesTheReductionOnlyForMicroenterprises) {
    const std::string m = "Enquadrado no Regime Microempresa Municipal. Percentual de redução do ISS:";
    EXPECT_EQ(LegendaRegime("M", 40), m + "40 %");
    EXPECT_EQ(LegendaRegime("M", 12.5), m + "12,5 %");
    EXPECT_EQ(LegendaRegime("M", std::nullopt), m + " %");
    EXPECT_EQ(LegendaRegime("N", 40), LegendaRegime("N", std::nullopt));
    EXPECT_EQ(LegendaRegime("F", 0).find("Percentual"), std::string::npos);
    EXPECT_EQ(LegendaRegime("X", 40), "");
}

TEST(Vocabularies, QualificationLookup) {
    // Each of the five codes maps back to its own caption. Code 6 and the empty code have no
    // caption, so the lookup gives an empty optional.
    ASSERT_EQ(QualificacoesDeclarante().size(), 5u);
    for (const auto& q : QualificacoesDeclarante()) EXPECT_EQ(LegendaQualificacao(q.codigo), q.legenda);
    EXPECT_NE(LegendaQualificacao("3")->find("no  município"), std::string::npos);  // the double blank stays
    EXPECT_FALSE(LegendaQualificacao("6"));
    EXPECT_FALSE(LegendaQualificacao(""));
}

// Each of the three document families must name a table the schema defines.
TEST(Vocabularies, FamiliesNameExistingTables) {
    for (const auto& f : FamiliasDocumento()) EXPECT_NO_THROW(tableDef(f.tabela)) << f.tabela;
    EXPECT_EQ(FamiliasDocumento().size(), 3u);
}

// By type letter: M and S are invoice services, and S also hides the ISS. B is a ticket service. A
// and D need no document, and A hides the ISS. R is a collection code. Only M, S and B are
// analysed in the declaration.
TEST(Vocabularies, ServiceKinds) {
    struct Case {
        const char* tp;
        bool nf, ingresso, dispensado, ocultaIss, recolhimento, analisado;
    } cases[] = {
        {"M", true, false, false, false, false, true}, {"S", true, false, false, true, false, true},
        {"B", false, true, false, false, false, true}, {"A", false, false, true, true, false, false},
        {"D", false, false, true, false, false, false}, {"R", false, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServicoDeNotaFiscal(c.tp), c.nf) << c.tp;
        EXPECT_EQ(ServicoDeIngresso(c.tp), c.ingresso) << c.tp;
        EXPECT_EQ(ServicoDispensadoDeDocumento(c.tp), c.dispensado) << c.tp;
        EXPECT_EQ(ServicoOcultaISS(c.tp), c.ocultaIss) << c.tp;
        EXPECT_EQ(CodigoDeRecolhimento(c.tp), c.recolhimento) << c.tp;
        EXPECT_EQ(ServicoAnalisadoNaDeclaracao(c.tp), c.analisado) << c.tp;
    }
}

}  // namespace
}  // namespace zim
