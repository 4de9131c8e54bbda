#include "domain/identifiers.h"

#include <array>
#include <functional>

namespace zim {

namespace {

bool soDigitos(std::string_view t) {
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

int digito(std::string_view t, std::size_t i) { return t[i] - '0'; }

// Check digit of a weighted sum: 0 when the remainder is 0 or 1, else 11 - r.
int digitoVerificador(int soma) {
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// Both check digits of a CPF (weights 10..2 then 11..2) or of a CNPJ (5..2,9..2
// then 6..2,9..2): the first covers the body, the second the body and c1.
template <std::size_t N>
bool doisDigitosConferem(std::string_view t, const std::array<int, N>& pesos1, const std::array<int, N + 1>& pesos2) {
    int s1 = 0;
    for (std::size_t i = 0; i < N; ++i) s1 += pesos1[i] * digito(t, i);
    const int c1 = digitoVerificador(s1);
    int s2 = 0;
    for (std::size_t i = 0; i < N; ++i) s2 += pesos2[i] * digito(t, i);
    s2 += pesos2[N] * c1;
    const int c2 = digitoVerificador(s2);
    // The two last digits, read as a number, against c1 followed by c2.
    const int informado = digito(t, N) * 10 + digito(t, N + 1);
    return informado == c1 * 10 + c2;
}

}  // namespace

int VerificaCCM(std::string_view texto) {
    if (texto.size() != 8) return 3;
    if (!soDigitos(texto)) return 2;
    int s = 0;
    for (std::size_t i = 0; i < 7; ++i) s += static_cast<int>(8 - i) * digito(texto, i);
    return digito(texto, 7) == digitoVerificador(s) ? 1 : 2;
}

bool VerificaCPF(std::string_view texto) {
    if (texto.size() != 11 || !soDigitos(texto)) return false;
    return doisDigitosConferem<9>(texto, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

bool VerificaCNPJ(std::string_view texto) {
    if (texto.size() != 14 || !soDigitos(texto)) return false;
    return doisDigitosConferem<12>(texto, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}

bool IdentificadorRecusado(std::string_view texto) {
    return texto == "00000000000000" || texto == "00000000000" || texto == "11111111111" ||
           texto == "11111111111111";
}

std::string CompletaCCM(std::string_view ccm) {
    std::string s(ccm);
    if (s.size() < 8) s.insert(0, 8 - s.size(), '0');
    return s;
}

namespace {

constexpr const char* kCcmInvalidoPonto = "CCM inválido.";
constexpr const char* kCcmInvalido = "CCM inválido";
constexpr const char* kCcmInicio = "CCM não pode iniciar com 0 ou 5";

bool emBranco(std::string_view t) {
    for (char c : t)
        if (c != ' ') return false;
    return true;
}

// The value of the CCM as a number, when it is all digits.
bool entre1e9999999(std::string_view t) {
    if (t.empty() || !soDigitos(t)) return false;
    long long v = 0;
    for (char c : t) {
        v = v * 10 + (c - '0');
        if (v > 9999999) return false;
    }
    return v >= 1;
}

struct Condicao {
    std::function<bool(std::string_view)> vale;
    const char* mensagem;
};

// Conditions a to e, in their order.
std::vector<Condicao> condicoesCCM() {
    return {
        {[](std::string_view c) { return c != "00000000" && c != "11111111"; }, kCcmInvalidoPonto},
        {[](std::string_view c) { return !emBranco(c); }, kCcmInvalido},
        {[](std::string_view c) { return c.empty() || c[0] != '5'; }, kCcmInicio},
        {[](std::string_view c) { return VerificaCCM(c) == 1; }, kCcmInvalidoPonto},
        {[](std::string_view c) { return !entre1e9999999(c); }, kCcmInicio},
    };
}

// The centralising CCM's checks: a, b, "first digit neither 0 nor 5", d.
std::vector<Condicao> condicoesCentralizador() {
    auto c = condicoesCCM();
    return {c[0], c[1],
            {[](std::string_view t) { return t.empty() || (t[0] != '0' && t[0] != '5'); }, kCcmInicio},
            c[3]};
}

}  // namespace

AceitacaoCCM AceitaCCM(std::string_view ccm, PoliticaCCM politica) {
    AceitacaoCCM r;
    if (politica != PoliticaCCM::PrimeiraFalha && ccm.empty()) return r;
    const std::string completo = CompletaCCM(ccm);
    const auto condicoes =
        politica == PoliticaCCM::Independente ? condicoesCentralizador() : condicoesCCM();
    for (const auto& c : condicoes) {
        if (c.vale(completo)) continue;
        r.aceito = false;
        switch (politica) {
        case PoliticaCCM::PrimeiraFalha: r.mensagens = {c.mensagem}; return r;
        case PoliticaCCM::UltimaFalha: r.mensagens = {c.mensagem}; break;
        case PoliticaCCM::Independente: r.mensagens.push_back(c.mensagem); break;
        }
    }
    return r;
}

}  // namespace zim
