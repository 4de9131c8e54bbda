// The type check with default series of invoices and documents, and the model
// list that replaces "MISTA" by a fiscal model.
#include <gtest/gtest.h>

#include "document_rows.h"
#include "domain/model_list.h"
#include "domain/type_check.h"

namespace zim::test {
namespace {

// Turns a null field into the "(null)" marker, so expectations can compare null and text in one
// string column.
std::string textOrNull(const Cursor& c, const char* field) { return c.isNull(field) ? "(null)" : c.asString(field); }

TEST(TypeCheck, InvoiceTypesTakeTheirDefaultSeriesAndSituationT) {
    // `tpDec` is the declarant's qualification for the new invoice. `serieAntes` is a series set
    // before the type change, with "(null)" meaning none. The Depois fields and `situacao` are
    // what the row must hold after the change, and `refused` marks a rejected type.
    struct Case {
        const char* tpDec;
        const char* tipo;
        const char* serieAntes;
        const char* tipoDepois;
        const char* serieDepois;
        const char* situacao;
        bool refused;
    } cases[] = {
        {"1", "NFSS", "(null)", "NFSS", "A", "T", false},
        {"1", "NFFS", "(null)", "NFFS", "-", "T", false},
        {"1", "M01AF", "(null)", "M01AF", "-", "T", false},
        {"1", "NFS", "(null)", "NFS", "(null)", "T", false},
        {"1", "CF", "(null)", "CF", "(null)", "T", false},
        {"1", "NFSS", "C", "NFSS", "C", "T", false},
        {"1", "XYZ", "(null)", "(null)", "(null)", "F", true},
        {"3", "M03", "(null)", "(null)", "(null)", "F", true},
        {"5", "nfs", "(null)", "(null)", "(null)", "F", true},
        {"2", "XYZ", "(null)", "XYZ", "(null)", "T", false},
        {"2", "NFFS", "(null)", "NFFS", "-", "T", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tpDec) + " " + c.tipo);
        // A new world per case keeps rows, prompts and pending return columns from leaking into
        // the next case.
        ZimWorld world;
        Cursor& nota = newInvoice(world, "04/2006", c.tpDec);
        // The situation starts at F, so a change to T shows the check accepted the type. A refused
        // type leaves F in place.
        nota.set("IN_SIT_NF", Value("F"));
        // The case with a series already set to C shows that an existing series is kept instead of
        // the default A.
        if (std::string(c.serieAntes) != "(null)") nota.set("TP_SERIE_NF", Value(c.serieAntes));
        // What the type change says, without the row's earlier warnings.
        world.prompter.clear();
        // Takes any return column left pending while the row was built, so a pending "TP_NF"
        // afterwards can only come from the type check.
        world.session.takeReturnColumn("grdNF_emitida");
        nota.set("TP_NF", Value(c.tipo));  // its change rule runs the check
        EXPECT_EQ(textOrNull(nota, "TP_NF"), c.tipoDepois);
        EXPECT_EQ(textOrNull(nota, "TP_SERIE_NF"), c.serieDepois);
        EXPECT_EQ(textOrNull(nota, "IN_SIT_NF"), c.situacao);
        // A refusal clears the type, shows exactly one prompt and leaves focus pending on the type
        // column of the issued-invoice grid. Under qualification 2 even XYZ is accepted.
        if (c.refused) {
            EXPECT_EQ(world.prompter.texts(), std::vector<std::string>{"Tipo de Nota Fiscal inválido!"});
            EXPECT_EQ(world.session.pendingReturnColumn("grdNF_emitida"), "TP_NF");
        } else {
            EXPECT_TRUE(world.prompter.entries().empty());
        }
    }
}

// Documents carry no qualification. FAT and RPA are accepted but keep a null series, while NFSS,
// NFFS and model types get their default series.
TEST(TypeCheck, DocumentTypesAreCheckedForEveryDeclarant) {
    struct Case {
        const char* tipo;
        const char* tipoDepois;
        const char* serieDepois;
        bool refused;
    } cases[] = {
        {"NFSS", "NFSS", "A", false}, {"NFFS", "NFFS", "-", false},          {"M22F", "M22F", "-", false},
        {"FAT", "FAT", "(null)", false}, {"RPA", "RPA", "(null)", false},    {"XYZ", "(null)", "(null)", true},
        {"M03", "(null)", "(null)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tipo);
        ZimWorld world;
        Cursor& documento = newDocument(world);
        documento.set("TP_DOC", Value(c.tipo));
        // The check is called explicitly after the type is set.
        VerificaTipoDocumento(*world.dtm);
        EXPECT_EQ(textOrNull(documento, "TP_DOC"), c.tipoDepois);
        EXPECT_EQ(textOrNull(documento, "TP_SERIE_DOC"), c.serieDepois);
        if (c.refused) {
            EXPECT_EQ(world.prompter.texts(), std::vector<std::string>{"Tipo de documento inválido!"});
            EXPECT_EQ(world.session.pendingReturnColumn("grdDocumento_recebido"), "TP_DOC");
        } else {
            EXPECT_TRUE(world.prompter.entries().empty());
        }
    }
}

// Builds on DocumentRows, which supplies the world, `dtm` and the row builders.
// answerModelListWith replaces the desktop dialog with a callback.
class ModelList : public DocumentRows {
protected:
    // The model list as the desktop shows it: here it picks `chave` and
    // presses OK, recording the caller it was shown for.
    void answerModelListWith(const std::string& chave) {
        // Runs when the session would show the model list. It records the calling context, selects
        // the model by its key, then records whether OK closed the list.
        world.session.onShowModelList = [this, chave] {
            shownFor = world.session.ContextoChamada;
            SelecionaModeloFiscal(dtm, chave);
            closed = ConfirmaModeloFiscal(dtm);
        };
    }
    // Holds the context the list was shown for: "NF" for invoices and "DR" for documents in these
    // tests.
    std::string shownFor;
    // Stays false when the list is never shown or when OK is refused.
    bool closed = false;
};

// Key 01AF turns MISTA into M01AF, the key with an "M" in front. That model type then gets series
// "-" and situation T, as in the type-check cases above.
TEST_F(ModelList, MistaInvoiceBecomesTheChosenModel) {
    Cursor& nota = newInvoice();
    answerModelListWith("01AF");
    nota.set("TP_NF", Value("MISTA"));
    VerificaTipoNF(dtm);
    EXPECT_EQ(shownFor, "NF");
    EXPECT_TRUE(closed);
    EXPECT_EQ(nota.asString("TP_NF"), "M01AF");
    EXPECT_EQ(nota.asString("TP_SERIE_NF"), "-");
    EXPECT_EQ(nota.asString("IN_SIT_NF"), "T");
    // The regime table must be open after the choice.
    EXPECT_TRUE(dtm.tblDado_Fiscal_Regime.active());
    EXPECT_TRUE(world.prompter.entries().empty());
}

TEST_F(ModelList, MistaDocumentBecomesTheChosenModel) {
    Cursor& documento = newDocument();
    answerModelListWith("25");
    documento.set("TP_DOC", Value("MISTA"));
    VerificaTipoDocumento(dtm);
    EXPECT_EQ(shownFor, "DR");
    EXPECT_EQ(documento.asString("TP_DOC"), "M25");
    EXPECT_EQ(documento.asString("TP_SERIE_DOC"), "-");
}

// No callback is installed, so the test drives select and confirm by hand. OK is refused with one
// warning while TP_NF is still MISTA. After 07F is selected, confirm succeeds and adds no prompt,
// so the count stays at one.
TEST_F(ModelList, OkIsRefusedWhileTheTypeIsStillMista) {
    Cursor& nota = newInvoice();
    nota.set("TP_NF", Value("MISTA"));
    world.session.ContextoChamada = "NF";
    EXPECT_FALSE(ConfirmaModeloFiscal(dtm));
    EXPECT_EQ(world.prompter.entries(),
              (std::vector<RecordingPrompter::Entry>{{"warning", "Nenhum modelo selecionado!", ""}}));
    SelecionaModeloFiscal(dtm, "07F");
    EXPECT_EQ(nota.asString("TP_NF"), "M07F");
    EXPECT_TRUE(ConfirmaModeloFiscal(dtm));
    EXPECT_EQ(world.prompter.entries().size(), 1u);
}

// An empty context is not "DR", so the selection writes TP_NF.
TEST_F(ModelList, AnyCallerButDocumentsWritesTheInvoiceType) {
    Cursor& nota = newInvoice();
    nota.set("TP_NF", Value("MISTA"));
    world.session.ContextoChamada = "";
    SelecionaModeloFiscal(dtm, "01");
    EXPECT_EQ(nota.asString("TP_NF"), "M01");
}

}  // namespace
}  // namespace zim::test
