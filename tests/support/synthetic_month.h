#pragma once
// A deterministic synthetic month of one declarant, written by plain SQL in
// one transaction, for benchmarks and tests at realistic sizes: issued
// invoices of service 01011 (every tenth with a subcontracting and a
// materials deduction of the same document, every fiftieth a lost invoice
// with its complement), consumed and authorised ticket batches of service
// 12021 and documents of services taken (some with ISS retained under
// collection code 90010). Every identifier carries right check digits, every
// place is in the place table, every rate is the reference rate of its day
// and the invoice numbering has no gap, so the month analyses with no error
// and no warning. The same request always writes the same rows.
//
// The reference tables must be loaded (ZimWorld::updateReference()).
#include <string>

namespace zim {
class Database;
}

namespace zim::test {

struct MesSintetico {
    std::string cnpj = "11222333000181";  // declarant key (qualification "1")
    std::string ccm = "12345679";
    std::string mes = "04/2006";  // "MM/yyyy", from 04/2006 on (places carry a state)
    int notas = 1000;             // issued invoices
    int ingressos = 100;          // ticket batches
    int documentos = 100;         // documents of services taken
};

// Adds the declarant (when missing), its registered services, the month, its
// three declared services and the documents.
void GeraMesSintetico(Database& db, const MesSintetico& pedido);

// Identifiers with right check digits made from a number.
std::string CnpjSintetico(long semente);
std::string CpfSintetico(long semente);
std::string CcmSintetico(long semente);

}  // namespace zim::test
