// Places of counterparts before and from the month the places gained a state.
#include <gtest/gtest.h>

#include "domain/places.h"
#include "support/fixture.h"

namespace zim::test {
namespace {

// Names each result so that EXPECT_STREQ prints readable names on failure; "?" is returned only
// for a value outside the enum.
const char* name(ResultadoLocal r) {
    switch (r) {
        case ResultadoLocal::Valido: return "Valido";
        case ResultadoLocal::EstadoDesconhecido: return "EstadoDesconhecido";
        case ResultadoLocal::CategoriaInvalida: return "CategoriaInvalida";
        case ResultadoLocal::ParDesconhecido: return "ParDesconhecido";
    }
    return "?";
}

TEST(Places, ValidaLocalBeforeAndFromTheCutOver) {
    ZimWorld world;
    // Quote-laden and "-1" texts are treated as ordinary names: they find no state or no pair. A
    // lower-case accented letter ("áGUA ROXA") is not a known category before the cut-over.
    struct Case {
        const char* mes;
        const char* estado;
        const char* municipio;
        ResultadoLocal expected;
    } cases[] = {
        // Before 04/2006 the municipality is a category text and the state is not needed.
        {"03/2006", "", "OUTROS MUNICIPIOS", ResultadoLocal::Valido},
        {"03/2006", "", "OUTROS MUNICÍPIOS", ResultadoLocal::Valido},
        {"03/2006", "", "AGUA ROXA", ResultadoLocal::Valido},
        {"03/2006", "", "EXTERIOR", ResultadoLocal::Valido},
        {"03/2006", "", "áGUA ROXA", ResultadoLocal::CategoriaInvalida},
        {"03/2006", "", "outros municipios", ResultadoLocal::CategoriaInvalida},
        {"03/2006", "MG", "ABAETÉ", ResultadoLocal::CategoriaInvalida},
        {"03/2006", "", "", ResultadoLocal::CategoriaInvalida},
        // A state given must exist in any month.
        {"03/2006", "XX", "ÁGUA ROXA", ResultadoLocal::EstadoDesconhecido},
        {"04/2006", "XX", "ÁGUA ROXA", ResultadoLocal::EstadoDesconhecido},
        // From 04/2006 the pair must be a row of estado_municipio, in any letter case of a-z.
        {"04/2006", "", "OUTROS MUNICIPIOS", ResultadoLocal::ParDesconhecido},
        {"04/2006", "MG", "OUTROS MUNICIPIOS", ResultadoLocal::ParDesconhecido},
        {"04/2006", "ZR", "ÁGUA ROXA", ResultadoLocal::Valido},
        {"04/2006", "ZR", "AGUA ROXA", ResultadoLocal::ParDesconhecido},
        {"05/2010", "mg", "abadia dos dourados", ResultadoLocal::Valido},
        {"04/2006", "MG", "ÁGUA ROXA", ResultadoLocal::ParDesconhecido},
        {"04/2006", "EX", "EXTERIOR", ResultadoLocal::Valido},
        {"04/2006", "ZR", "EXTERIOR", ResultadoLocal::ParDesconhecido},
        {"04/2006", "MG", "-1", ResultadoLocal::ParDesconhecido},
        {"04/2006", "MG", "' OR '1'='1", ResultadoLocal::ParDesconhecido},
        {"04/2006", "' OR '1'='1", "ABAETÉ", ResultadoLocal::EstadoDesconhecido},
    };
    for (const auto& c : cases) {
        // Each month is parsed from MM/YYYY text and dereferenced directly, so every month text in
        // the table must parse.
        Date mes = *Date::fromMonthText(c.mes);
        // The generic lambda runs ValidaLocal through both the main module and the clone module,
        // which must give the same result on every row.
        auto through = [&](auto& module) { return name(ValidaLocal(module, c.estado, c.municipio, mes)); };
        EXPECT_STREQ(through(*world.dtm), name(c.expected)) << c.mes << " " << c.estado << " " << c.municipio;
        EXPECT_STREQ(through(world.clone->DBZIMClone), name(c.expected)) << c.mes << " " << c.estado;
    }
}

TEST(Places, StateLookUpIgnoresTheCaseOfAToZ) {
    ZimWorld world;
    Query& q = world.dtm->qryEstado_Municipio;
    // With state "mg" and municipality "-1" the query still returns a row whose state reads back
    // as the stored "MG", so the state is matched without regard to a-z case.
    q.setParam("sg_estado", "mg");
    q.setParam("nm_municipio", "-1");
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.field("sg_estado").asString(), "MG");
}

TEST(Places, CategoriesAndCutOver) {
    // 04/2006 is the cut-over month: March places carry no state, April ones do. EXTERIOR counts
    // as outside the municipality and ÁGUA ROXA does not, while ÁGUA ROXA is accepted as a
    // category text.
    EXPECT_FALSE(LocalComEstado(*Date::fromMonthText("03/2006")));
    EXPECT_TRUE(LocalComEstado(*Date::fromMonthText("04/2006")));
    EXPECT_TRUE(ForaDoMunicipio("EXTERIOR"));
    EXPECT_FALSE(ForaDoMunicipio("ÁGUA ROXA"));
    EXPECT_TRUE(CategoriaDeLocal("ÁGUA ROXA"));
}

}  // namespace
}  // namespace zim::test
