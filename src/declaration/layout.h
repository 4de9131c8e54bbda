#pragma once
// The fixed-width records of the declaration file. Every field is encoded in
// one of four ways (T text, Z zero-padded, V amount in hundredths, D date)
// into Windows-1252 bytes; a line is the record type followed by its fields,
// without its line end.
//
// Records are written from the rows of a statement whose first columns are
// the record's fields in file order (ColunasDoRegistro gives them).
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/date.h"
#include "declaration/packed_records.h"
#include "store/database.h"

namespace zim {

// Places carry a state from this month on (DataVigenciaVersao).
bool MesComEstado(const Date& mes);

using CampoLido = Statement::ColumnView;

// How a field of a record is written. The two place-dependent kinds follow
// the month: a state only from DataVigenciaVersao on; a counterpart
// identifier as text when it holds a marker, zero-padded otherwise.
enum class Codigo { T, Z, V, D, Estado, Tomador, Prestador };

struct CampoLayout {
    Codigo codigo;
    const char* campo;
    int largura;  // ignored for D (always 10)
};

struct LayoutRegistro {
    const char* tipo;
    unsigned char numero;  // the record type as a number, 1 for "0001"
    std::span<const CampoLayout> campos;
};

// The record types written from stored rows, "0001" to "0010".
extern const LayoutRegistro kRegistro0001, kRegistro0002, kRegistro0003, kRegistro0004, kRegistro0005,
    kRegistro0006, kRegistro0007, kRegistro0008, kRegistro0009, kRegistro0010;

// "A, B, …": the record's fields in file order, for the SELECT that feeds it.
std::string ColunasDoRegistro(const LayoutRegistro& layout);

// A record is written in two steps. EmpacotaRegistro runs while the
// statement is on the row: it copies the record's fields into `pacote`, the
// texts already in Windows-1252, and refuses a character without a form
// there, naming the field and the record (the package is left as it was).
// FormataRegistro, later and possibly on another thread, turns one packed
// record into its fixed-width line. `comEstado`: the month carries places
// with a state.
// `fixos`, by field position, gives fields whose value is known for every
// row (the statement selects NULL there); the others are read from the row.
void EmpacotaRegistro(const LayoutRegistro& layout, const Statement& linha, bool comEstado, Pacote& pacote,
                      std::span<const std::optional<CampoLido>> fixos = {});
// A line already built (the header records), packed as one record.
void EmpacotaLinha(std::string_view linha, Pacote& pacote);
// Appends the line of the record packed at `pos` (without its line end) and
// returns where the next record begins.
size_t FormataRegistro(std::string_view pacote, size_t pos, Pacote& saida);
// Both steps at once: the record's line at the end of `saida`.
void AcrescentaRegistro(const LayoutRegistro& layout, const Statement& linha, bool comEstado, std::string& saida);

// "0000" from the month's CD_CNPJ_CPF_DEC, DT_MES and IN_RET_DS (the first
// three columns of `mes`); `versaoTabela` is DC_SERV of the service table's
// version row and `digestoTabela` the digest of the service-period table.
void AcrescentaRegistro0000(const Statement& mes, const std::string& versaoTabela, const std::string& digestoTabela,
                            std::string& saida);
std::string Registro0999(const std::string& digestoArquivo);

}  // namespace zim
