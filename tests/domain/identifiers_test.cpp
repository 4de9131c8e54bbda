/*
 * Tests the identifier routines against hand-computed digits and degenerate inputs. VerificaCCM
 * gives a code of 1, 2 or 3: the rows show 1 for digits that check, 2 for a wrong check digit or a
 * non-digit, and 3 for a wrong length or empty text. VerificaCPF and VerificaCNPJ need exactly 11
 * and 14 digits, with no punctuation. AceitaCCM applies the start-digit and check-digit rules
 * under three reporting policies.
 */
#include "domain/identifiers.h"

#include <gtest/gtest.h>

#include <string>

namespace zim {
namespace {

// Check digits computed by hand from the weights, and the degenerate values.
TEST(Identifiers, CheckDigitRoutines) {
    struct Caso {
        std::string texto;
        int ccm;
        bool cpf, cnpj;
    };
    const Caso casos[] = {
        {"12345679", 1, false, false},
        {"12345678", 2, false, false},
        {"1234567A", 2, false, false},
        {"1234567", 3, false, false},
        {"02000008", 1, false, false},
        {"", 3, false, false},
        {"11144477735", 3, true, false},
        {"11144477736", 3, false, false},
        {"52998224725", 3, true, false},
        {"00000000000", 3, true, false},
        {"11222333000181", 3, false, true},
        {"11222333000182", 3, false, false},
        {"45997418000153", 3, false, true},
        {"00000000000000", 3, false, true},
        // A valid CPF in the first 11 digits does not make 14 digits a CPF.
        {"11144477735000", 3, false, false},
        {"111.444.777-35", 3, false, false},
        {"água roxa", 3, false, false},
        {std::string("1234\0" "678", 8), 2, false, false},
        {std::string(10000, '9'), 3, false, false},
    };
    for (const auto& c : casos) {
        // Each failure is tagged with its input text, including the one with an embedded NUL.
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(VerificaCCM(c.texto), c.ccm);
        EXPECT_EQ(VerificaCPF(c.texto), c.cpf);
        EXPECT_EQ(VerificaCNPJ(c.texto), c.cnpj);
    }
    // The all-zero values pass VerificaCPF and VerificaCNPJ above, so values of one repeated digit
    // are rejected by this separate test.
    for (const char* r : {"00000000000000", "00000000000", "11111111111", "11111111111111"})
        EXPECT_TRUE(IdentificadorRecusado(r)) << r;
    EXPECT_FALSE(IdentificadorRecusado("11222333000181"));
}

TEST(Identifiers, CcmAcceptanceUnderItsThreePolicies) {
    using V = std::vector<std::string>;
    const std::string inicio = "CCM não pode iniciar com 0 ou 5";
    // Only Independente lists more than one message, and only PrimeiraFalha refuses empty text.
    // The same input can be refused differently: "50000005" gets the start message under
    // PrimeiraFalha, "CCM inválido." under UltimaFalha and both under Independente. Messages are
    // compared exactly, so the blank CCM's text without a final period is distinct.
    struct Caso {
        std::string ccm;
        PoliticaCCM politica;
        bool aceito;
        V mensagens;
    };
    const Caso casos[] = {
        {"12345679", PoliticaCCM::PrimeiraFalha, true, {}},
        {"2000008", PoliticaCCM::PrimeiraFalha, false, {inicio}},
        {"50000005", PoliticaCCM::PrimeiraFalha, false, {inicio}},
        {"12345678", PoliticaCCM::PrimeiraFalha, false, {"CCM inválido."}},
        {"01234567", PoliticaCCM::PrimeiraFalha, false, {"CCM inválido."}},
        {"", PoliticaCCM::PrimeiraFalha, false, {"CCM inválido."}},
        {"11111111", PoliticaCCM::PrimeiraFalha, false, {"CCM inválido."}},
        {"        ", PoliticaCCM::PrimeiraFalha, false, {"CCM inválido"}},

        {"", PoliticaCCM::UltimaFalha, true, {}},
        {"01234567", PoliticaCCM::UltimaFalha, false, {inicio}},
        {"2000008", PoliticaCCM::UltimaFalha, false, {inicio}},
        {"12345678", PoliticaCCM::UltimaFalha, false, {"CCM inválido."}},
        {"50000005", PoliticaCCM::UltimaFalha, false, {"CCM inválido."}},
        {"12345679", PoliticaCCM::UltimaFalha, true, {}},

        {"", PoliticaCCM::Independente, true, {}},
        {"01234567", PoliticaCCM::Independente, false, {inicio, "CCM inválido."}},
        {"50000005", PoliticaCCM::Independente, false, {inicio, "CCM inválido."}},
        {"2000008", PoliticaCCM::Independente, false, {inicio}},
        {"12345679", PoliticaCCM::Independente, true, {}},
    };
    for (const auto& c : casos) {
        // The policy enum is traced by its integer value.
        SCOPED_TRACE(c.ccm + " / policy " + std::to_string(static_cast<int>(c.politica)));
        const auto r = AceitaCCM(c.ccm, c.politica);
        EXPECT_EQ(r.aceito, c.aceito);
        EXPECT_EQ(r.mensagens, c.mensagens);
    }
}

}  // namespace
}  // namespace zim
