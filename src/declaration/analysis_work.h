#pragma once
// What one run of the month analysis shares between its parts: the
// declarant and month, the look-ups the document checks repeat (service
// periods and places, each read once per code or place), the corrections it
// writes and the walk over a declared service's documents in blocks.
//
// Documents are read a block of rows at a time in the order the data
// module's views show them (the declared service's keys, then the row
// number), so a month of any size is analysed with the memory of one block.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/currency.h"
#include "base/date.h"
#include "base/value.h"
#include "declaration/analysis.h"
#include "domain/places.h"
#include "domain/services.h"

namespace zim {

class BatchTransaction;
class Database;
class Progress;

namespace analise {

using Linha = std::vector<Value>;

inline bool nulo(const Value& v) { return v.isNull(); }
inline std::string txt(const Value& v) { return v.asString(); }
// Numbers and rates, a null reading as 0.
inline double num(const Value& v) { return v.asDouble(); }
// An amount as the totals take it: to ten-thousandths, ties to even; null is 0.
inline Currency valor(const Value& v) { return Currency::fromDouble(v.asDouble(), Rounding::HalfToEven); }
inline bool comeca(const std::string& s, const char* prefixo) { return s.rfind(prefixo, 0) == 0; }
// A null date or one before 1 January 1900.
bool anteriorA1900(const Value& data);

using Periodo = PeriodoDeServico;

// The declared service being walked (a dado_fiscal row) with its special
// regime row, read as empty when there is none.
struct ServicoDeclarado {
    std::string tpDf, nrServ, inMovDf, inDispDoc;
    bool temRegime = false;
    Value inRegConsNf, dcProcConsNf, inRegEcf, dcProcEcf, inRegCcmCentra, dcProcCcmCentra, cdCcmCentra, inRegAut,
        dcProcAut, pcIsenIss;
    bool TemCupom = false;
    bool TemOutroModelo = false;
    bool consolidaNotas() const { return txt(inRegConsNf) == "S"; }
};

class Trabalho {
public:
    Trabalho(Database& db, EstadoAnalise& estado, Progress* progresso);
    ~Trabalho();

    Database& db;
    EstadoAnalise& estado;
    // The look-ups the document checks repeat, each read once per code or place.
    PeriodosDeServico servicos;
    LocaisConhecidos locais;
    std::string cnpj, ccm;
    Date mes;
    std::string tpDec;              // the declarant's qualification
    std::string tpRegDs;            // the month's tax regime
    double pcRedIss = 0;            // the month's reduction
    bool localComEstado = false;    // the month is on or after the place cut-over
    bool foraDoMunicipio() const;   // the declarant is established outside the municipality

    // Writes a correction now, whatever the error count (the ticket aliquot).
    void gravaJa(const std::string& sql, const std::vector<Value>& params);
    // Writes a correction of a row being left when no error was found so far
    // in the month; discards it otherwise.
    void gravaSeSemErros(const std::string& sql, const std::vector<Value>& params);
    // Asked between documents; once true the whole analysis stops.
    bool interrompida();
    // Ends the batch of corrections, keeping what was written.
    void encerra();

    // The rows of one declared service's documents of `tabela`, `colunas`
    // after the row number, in the view's order, handed over a block at a
    // time. Returns the number of rows read; stops early when the analysis
    // is cancelled.
    std::int64_t percorre(const std::string& tabela, const std::string& colunas, const ServicoDeclarado& servico,
                          const std::function<void(std::vector<Linha>&)>& bloco);
    // Key values of the declared service, for statements with five leading
    // placeholders.
    std::vector<Value> chaveDoServico(const ServicoDeclarado& servico) const;

private:
    void conta();
    Progress* progresso_;
    const bool loteProprio_;
    std::unique_ptr<BatchTransaction> lote_;
    bool interrompida_ = false;
};

// The checks of every issued invoice of a declared service of family "N"
// (with its deductions and complements); returns how many there were.
std::int64_t AnalisaNotasFiscais(Trabalho& t, ServicoDeclarado& servico);
// Tickets of family "I" and documents of services taken of family "D".
std::int64_t AnalisaIngressos(Trabalho& t, ServicoDeclarado& servico);
std::int64_t AnalisaDocumentosRecebidos(Trabalho& t, ServicoDeclarado& servico);

// Rows read per block.
inline constexpr int kLinhasPorBloco = 512;

}  // namespace analise
}  // namespace zim
