#pragma once
// The fixed-width records of the declaration file. Every field is encoded in
// one of four ways (T text, Z zero-padded, V amount in hundredths, D date)
// into Windows-1252 bytes; a line is the record type followed by its fields,
// without its line end.
//
// Records are written straight from the rows of a statement whose first
// columns are the record's fields in file order (ColunasDoRegistro gives
// them), appended to the caller's buffer: a month of 100k invoices is
// written without a copy per field.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/date.h"
#include "store/database.h"

namespace zim {

// The Windows-1252 bytes of a UTF-8 text, or nothing when one of its
// characters has no form in that code page.
std::optional<std::string> ParaWindows1252(const std::string& utf8);

// Places carry a state from this month on (DataVigenciaVersao).
bool MesComEstado(const Date& mes);

using CampoLido = Statement::ColumnView;

// One line being built, field after field, at the end of `saida`. A text
// with a character that has no Windows-1252 form is refused with a message
// naming the field and the record.
class LinhaDeclaracao {
public:
    LinhaDeclaracao(const char* tipo, std::string& saida);

    // Characters written as they are (record type, version, digests).
    void fixo(std::string_view texto);
    // Left-aligned, padded with blanks, cut to the width; null is blanks.
    void T(const char* campo, const CampoLido& valor, int largura);
    // Left-padded with "0", cut to the width; null is zeros.
    void Z(const char* campo, const CampoLido& valor, int largura);
    // An amount or percentage in hundredths (Currency::hundredthsRounded),
    // then as Z; null is 0.
    void V(const char* campo, const CampoLido& valor, int largura);
    // "dd/mm/yyyy" of a stored date; anything else is 10 blanks.
    void D(const char* campo, const CampoLido& valor);

private:
    // Appends the Windows-1252 form of the field's text; returns its length.
    size_t acrescenta(const char* campo, const CampoLido& valor);
    void ajusta(size_t inicio, size_t tamanho, int largura, char preenche, bool aEsquerda);
    const char* tipo_;
    std::string& saida_;
};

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
    std::span<const CampoLayout> campos;
};

// The record types written from stored rows, "0001" to "0010".
extern const LayoutRegistro kRegistro0001, kRegistro0002, kRegistro0003, kRegistro0004, kRegistro0005,
    kRegistro0006, kRegistro0007, kRegistro0008, kRegistro0009, kRegistro0010;

// "P.A, P.B, …": the record's fields in file order, each after `prefixo`
// (a table alias and its dot, or nothing), for the SELECT that feeds it.
std::string ColunasDoRegistro(const LayoutRegistro& layout, const std::string& prefixo = "");

// Appends the record's line to `saida` from the current row of `linha`,
// whose first columns are the record's fields. `comEstado`: the month
// carries places with a state.
void AcrescentaRegistro(const LayoutRegistro& layout, const Statement& linha, bool comEstado, std::string& saida);

// "0000" from the month's CD_CNPJ_CPF_DEC, DT_MES and IN_RET_DS (the first
// three columns of `mes`); `versaoTabela` is DC_SERV of the service table's
// version row and `digestoTabela` the digest of the service-period table.
void AcrescentaRegistro0000(const Statement& mes, const std::string& versaoTabela, const std::string& digestoTabela,
                            std::string& saida);
std::string Registro0999(const std::string& digestoArquivo);

}  // namespace zim
