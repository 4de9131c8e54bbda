#pragma once
// Two declared months written straight into the tables, the same values
// tests/declaration/golden/escreve_golden.py types into the expected files:
// 03/2006 of a company (every record kind, before places carry a state) and
// 05/2006 of a person without CCM (a correcting declaration, with states).
#include <string>

namespace zim {
class Database;
struct ChaveDeclaracao;
}

namespace zim::test {

inline const std::string kEmpresa = "11222333000181";
inline const std::string kEmpresaCcm = "12345679";
inline const std::string kPessoa = "11144477735";

// The service table's version row reads "2006A..." and the service-period
// table is emptied, so the header's table digest is that of empty input.
void PreparaTabelasServico(Database& db);
void PreencheEmpresa032006(Database& db);
void PreenchePessoa052006(Database& db);
// Both months, over the prepared service tables.
void PreencheOsDoisMeses(Database& db);

// The month's declaration file written into `pasta` under its usual name,
// ordinary or correcting as asked (the month's IN_RET_DS set to match): its path.
std::string GeraArquivoDoMes(Database& db, const std::string& pasta, const ChaveDeclaracao& chave,
                             bool retificacao = false);

}  // namespace zim::test
