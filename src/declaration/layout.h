#pragma once
// The fixed-width records of the declaration file. Every field is encoded in
// one of four ways (T text, Z zero-padded, V amount in hundredths, D date)
// into Windows-1252 bytes; a line is the record type followed by its fields,
// without its line end.
#include <functional>
#include <optional>
#include <string>

#include "base/date.h"
#include "base/value.h"

namespace zim {

// A stored row as a record reads it: the value of a field by its name.
using CamposDoRegistro = std::function<Value(const std::string& campo)>;

// The Windows-1252 bytes of a UTF-8 text, or nothing when one of its
// characters has no form in that code page.
std::optional<std::string> ParaWindows1252(const std::string& utf8);

// Places carry a state from this month on (DataVigenciaVersao).
bool MesComEstado(const Date& mes);

// One line being built, field after field. A text with a character that has
// no Windows-1252 form is refused with a message naming the field and the
// record.
class LinhaDeclaracao {
public:
    explicit LinhaDeclaracao(const std::string& tipo);

    // Characters written as they are (record type, version, digests).
    void fixo(const std::string& texto);
    // Left-aligned, padded with blanks, cut to the width; null is blanks.
    void T(const std::string& campo, const Value& valor, int largura);
    // Left-padded with "0", cut to the width; null is zeros.
    void Z(const std::string& campo, const Value& valor, int largura);
    // An amount or percentage in hundredths (Currency::hundredthsRounded),
    // then as Z; null is 0.
    void V(const std::string& campo, const Value& valor, int largura);
    // "dd/mm/yyyy"; a null date is 10 blanks.
    void D(const std::string& campo, const Value& valor);

    const std::string& bytes() const { return bytes_; }
    const std::string& tipo() const { return tipo_; }

private:
    std::string cp1252(const std::string& campo, const std::string& texto) const;
    std::string tipo_;
    std::string bytes_;
};

// The text of a value as the T and Z encodings take it: text as stored, an
// integer's digits, a date as dd/mm/yyyy.
std::string TextoDoCampo(const Value& valor);

// The records, one function each; `c` gives the row's fields.
// "0000": `versaoTabela` is DC_SERV of the service table's version row and
// `digestoTabela` the digest of the service-period table.
std::string Registro0000(const CamposDoRegistro& mes, const std::string& versaoTabela,
                         const std::string& digestoTabela);
std::string Registro0001(const CamposDoRegistro& declarante);
std::string Registro0002(const CamposDoRegistro& mes);
std::string Registro0003(const CamposDoRegistro& dadoFiscal);
std::string Registro0004(const CamposDoRegistro& nota);
// `comEstado`: the parent invoice's month carries places with a state.
std::string Registro0005(const CamposDoRegistro& deducao, bool comEstado);
std::string Registro0006(const CamposDoRegistro& complemento);
std::string Registro0007(const CamposDoRegistro& ingresso);
std::string Registro0008(const CamposDoRegistro& documento);
std::string Registro0009(const CamposDoRegistro& regime);
std::string Registro0010(const CamposDoRegistro& servico);
std::string Registro0999(const std::string& digestoArquivo);

}  // namespace zim
