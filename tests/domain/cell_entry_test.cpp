// Typed cell values: normalisation of codes and names, and the day number
// that stands for a date of the month of incidence.
#include <gtest/gtest.h>

#include "document_rows.h"
#include "domain/cell_entry.h"

namespace zim::test {
namespace {

// The expected outputs show that only ASCII a-z are upper-cased, so "á" and "ç" stay lower case.
// AparaEMaiusculas also strips leading and trailing blanks and control bytes such as \x01, \x1f
// and \x7f. Maiusculas keeps the blanks ("  t  " gives "  T  "). Nenhuma leaves the text as typed.
TEST(CellEntry, NormalisationTrimsBlanksAndControlsAndUppersOnlyAToZ) {
    struct Case {
        const char* typed;
        Normalizacao n;
        const char* expected;
    } cases[] = {
        {"nfs", Normalizacao::AparaEMaiusculas, "NFS"},
        {"água roxa", Normalizacao::Maiusculas, "áGUA ROXA"},
        {"ação são paulo", Normalizacao::AparaEMaiusculas, "AçãO SãO PAULO"},
        {" \t nfs\r\n", Normalizacao::AparaEMaiusculas, "NFS"},
        {"\x01\x1f" "a b\x7f", Normalizacao::AparaEMaiusculas, "A B"},
        {"  t  ", Normalizacao::Maiusculas, "  T  "},
        {"Nfs", Normalizacao::Nenhuma, "Nfs"},
        {"\t\r\n ", Normalizacao::AparaEMaiusculas, ""},
        {"", Normalizacao::AparaEMaiusculas, ""},
        {"ÁÉÍ xyz 123-/", Normalizacao::AparaEMaiusculas, "ÁÉÍ XYZ 123-/"},
    };
    // The typed text is streamed with each failure so that the failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(Normaliza(c.typed, c.n), c.expected) << c.typed;
}

// The mode is keyed by the pair, not by the field alone: DC_OBS_ING and NM_RZSOC_DED each get a
// different mode in a different view.
TEST(CellEntry, NormalisationDependsOnTheViewAndField) {
    struct Case {
        const char* view;
        const char* field;
        Normalizacao n;
    } cases[] = {
        {"tblNF_emitida", "TP_NF", Normalizacao::AparaEMaiusculas},
        {"tblNF_emitida", "CD_CNPJ_CPF_TOM", Normalizacao::AparaEMaiusculas},
        {"tblNF_emitida", "NM_MUNI_NF", Normalizacao::Maiusculas},
        {"tblNF_emitida", "NR_NF", Normalizacao::Nenhuma},
        {"tblDocumento_recebido", "TP_DOC", Normalizacao::AparaEMaiusculas},
        {"tblDocumento_recebido", "TP_SERIE_DOC", Normalizacao::Maiusculas},
        {"tblDocumento_recebido", "NM_MUNI_DOC", Normalizacao::Nenhuma},
        {"tblIngressoConsumido", "DC_OBS_ING", Normalizacao::AparaEMaiusculas},
        {"tblIngressoChancelado", "DC_OBS_ING", Normalizacao::Nenhuma},
        {"tbldeducaomateriais", "NM_RZSOC_DED", Normalizacao::AparaEMaiusculas},
        {"tbldeducaosubempreitadas", "SG_ESTADO_DED", Normalizacao::Maiusculas},
        {"tblDeducao", "NM_RZSOC_DED", Normalizacao::Nenhuma},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizacaoDoCampo(c.view, c.field), c.n) << c.view << "." << c.field;
}

// Empty subclass that gives this group its own test name over the shared row fixture.
class TypedInvoiceCells : public DocumentRows {};

TEST_F(TypedInvoiceCells, PickListCaptionsAndTypedTextReachTheRecordNormalised) {
    // A month before the state column, where a municipality the rules do not
    // know is only a warning.
    Cursor& nota = newInvoice("03/2006");
    // Pick-list captions carry a marker followed by padding, " - " and a description. Only the
    // marker is stored: "NFS    - Nota Fiscal Servico " becomes "NFS", and "MESMO CNPJ/CPF -
    // (exemplo: SCP)" becomes "MESMO CNPJ/CPF". Plain typed text is trimmed and upper-cased by the
    // field's mode.
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"TP_NF", "nfs", "NFS"},
        {"TP_NF", "NFS    - Nota Fiscal Servico ", "NFS"},
        {"TP_NF", "MISTA  - Nota Fiscal conjugada Estadual e do Município de Água Roxa ", "MISTA"},
        {"IN_SIT_NF", "T  - Operação normal (tributação conforme documento emitido)    ", "T"},
        {"CD_CNPJ_CPF_TOM", "NÃO POSSUI     - o tomador não possui CNPJ/CPF", "NÃO POSSUI"},
        {"CD_CNPJ_CPF_TOM", "MESMO CNPJ/CPF - (exemplo: SCP)", "MESMO CNPJ/CPF"},
        {"CD_CNPJ_CPF_TOM", " 11222333000181\t", "11222333000181"},
        {"NM_MUNI_NF", "água roxa", "áGUA ROXA"},
        {"DC_OBS_NF", "redução z 12", "REDUçãO Z 12"},
    };
    for (const auto& c : cases) {
        // A true result means the field was handled and the normalised text was written to the
        // cursor, which asString then reads back.
        EXPECT_TRUE(NormalizaTextoDigitado(nota, c.field, c.typed)) << c.field;
        EXPECT_EQ(nota.asString(c.field), c.stored) << c.typed;
    }
    // Text made only of blanks and line breaks normalises to empty, and the field is then left
    // null rather than holding an empty string.
    EXPECT_TRUE(NormalizaTextoDigitado(nota, "TP_SERIE_NF", " \r\n"));
    EXPECT_TRUE(nota.isNull("TP_SERIE_NF"));
    // NR_NF has mode Nenhuma, so the call returns false and writes nothing, and the field stays
    // null.
    EXPECT_FALSE(NormalizaTextoDigitado(nota, "NR_NF", "12"));
    EXPECT_TRUE(nota.isNull("NR_NF"));
}

// Day entry is checked against the calendar of the month of incidence.
TEST(CellEntry, DayNumbersAreDaysOfTheMonthOfIncidence) {
    // The rows cover month lengths (31 is not a day of April) and leap years. February 2004 and
    // 2000 have a 29th, but 2006 does not, and neither does 1900, a century year not divisible by
    // 400. Zero, 32, 100, a sign, a slash, letters and an empty month text all give no date.
    struct Case {
        const char* dia;
        const char* mes;
        const char* iso;  // nullptr: not a day of that month
    } cases[] = {
        {"30", "04/2006", "2006-04-30"}, {"31", "04/2006", nullptr},      {"1", "04/2006", "2006-04-01"},
        {"01", "04/2006", "2006-04-01"}, {"31", "12/2006", "2006-12-31"}, {"29", "02/2004", "2004-02-29"},
        {"29", "02/2006", nullptr},      {"29", "02/2000", "2000-02-29"}, {"29", "02/1900", nullptr},
        {"0", "04/2006", nullptr},       {"32", "01/2006", nullptr},      {"abc", "04/2006", nullptr},
        {"1/05", "04/2006", nullptr},    {"-1", "04/2006", nullptr},      {"100", "04/2006", nullptr},
        {"5", "", nullptr},
    };
    for (const auto& c : cases) {
        auto d = DiaDoMes(c.dia, c.mes);
        // When a date is expected, an absent result prints as "none" instead of being
        // dereferenced.
        if (c.iso)
            EXPECT_EQ(d ? d->iso() : "none", c.iso) << c.dia << " " << c.mes;
        else
            EXPECT_FALSE(d) << c.dia << " " << c.mes;
    }
}

class DayEntry : public DocumentRows {};

TEST_F(DayEntry, InvalidInvoiceDayShowsErrorBoxAndKeepsThePreviousDate) {
    Cursor& nota = newInvoice("04/2006");
    ASSERT_TRUE(EntraDia(nota, "DT_EMIS_NF", "15", "04/2006", world.session));
    EXPECT_EQ(nota.field("DT_EMIS_NF").asDate()->iso(), "2006-04-15");
    EXPECT_TRUE(world.prompter.entries().empty());

    // Day 31 is not a day of April 2006, so the stored 15 is kept. The call still returns true
    // because the field was handled.
    ASSERT_TRUE(EntraDia(nota, "DT_EMIS_NF", "31", "04/2006", world.session));
    EXPECT_EQ(nota.field("DT_EMIS_NF").asDate()->iso(), "2006-04-15");
    ASSERT_EQ(world.prompter.entries().size(), 1u);
    // The single prompt is compared by kind, text and title; an invoice day error is an error box
    // titled "ATENÇÃO".
    EXPECT_EQ(world.prompter.entries()[0], (RecordingPrompter::Entry{"error", "Dia inválido!", "ATENÇÃO"}));
    // The pending return column is kept per grid name, and for an invoice row that grid is
    // grdNF_emitida.
    EXPECT_EQ(world.session.pendingReturnColumn("grdNF_emitida"), "DT_EMIS_NF");
}

TEST_F(DayEntry, EmptyTextChangesNothing) {
    Cursor& nota = newInvoice("04/2006");
    EntraDia(nota, "DT_EMIS_NF", "10", "04/2006", world.session);
    // Empty text counts as handled but writes nothing, so day 10 entered before stays. No prompt
    // is shown and no return column is left pending.
    ASSERT_TRUE(EntraDia(nota, "DT_EMIS_NF", "", "04/2006", world.session));
    EXPECT_EQ(nota.field("DT_EMIS_NF").asDate()->iso(), "2006-04-10");
    EXPECT_TRUE(world.prompter.entries().empty());
    EXPECT_FALSE(world.session.pendingReturnColumn("grdNF_emitida"));
}

TEST_F(DayEntry, InvalidDocumentDayIsAWarning) {
    Cursor& documento = newDocument("02/2006");
    // 29 is not a day of February 2006. For a received document this gives a warning with an empty
    // title rather than an error box, and the date stays null because none was set before.
    ASSERT_TRUE(EntraDia(documento, "DT_EMIS_DOC", "29", "02/2006", world.session));
    EXPECT_TRUE(documento.isNull("DT_EMIS_DOC"));
    ASSERT_EQ(world.prompter.entries().size(), 1u);
    EXPECT_EQ(world.prompter.entries()[0], (RecordingPrompter::Entry{"warning", "Dia inválido!", ""}));
    EXPECT_EQ(world.session.pendingReturnColumn("grdDocumento_recebido"), "DT_EMIS_DOC");
}

TEST_F(DayEntry, OtherFieldsAreLeftToTheCursor) {
    Cursor& nota = newInvoice();
    // EntraDia returns false and shows nothing both for a field that is not a day field (VL_NF)
    // and for a day field of a view it does not handle (tblDeducao).
    EXPECT_FALSE(EntraDia(nota, "VL_NF", "31", "04/2006", world.session));
    EXPECT_FALSE(EntraDia(dtm.tblDeducao, "DT_EMIS_DED", "31", "04/2006", world.session));
    EXPECT_TRUE(world.prompter.entries().empty());
}

}  // namespace
}  // namespace zim::test
