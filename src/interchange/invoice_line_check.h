#pragma once
// The checks of one issued-invoice line of an import, in their order, with
// the texts the report shows. Nothing is written: the loading pass stores
// the invoice the check read, with the aliquot it found.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/currency.h"
#include "base/date.h"
#include "domain/places.h"
#include "domain/services.h"
#include "store/database.h"

namespace zim {

// One entry of the import's report about a line. Errors and warnings are
// numbered by the report ("Registro: {n} Erro: {k}- ..."; some warnings of
// documents read "Aviso : {k}", with a blank); a whole entry is printed as
// it stands after "Registro: {n} "; an error entry counts as an error too.
struct EntradaDaLinha {
    enum class Tipo {
        Erro,
        ErroComEspaco,  // "Registro : {n} Erro: {k}" (some errors of deductions)
        ErroSemLinhaEmBranco,  // an error not followed by the empty line
        Aviso,
        AvisoComEspaco,
        EntradaInteira,
        ErroInteiro
    };
    Tipo tipo;
    std::string texto;  // UTF-8
    friend bool operator==(const EntradaDaLinha&, const EntradaDaLinha&) = default;
};

// The declarant a run of lines belongs to.
struct DeclaranteDaImportacao {
    std::string identificador;  // 14 digits of a CNPJ, or 11 of a CPF
    std::string ccm;            // as stored ("0" without CCM)
    bool foraDoMunicipio = false;  // TP_DEC "2"
};

// What an invoice line holds, after its checks (the series an NFFS without
// one gets, the taker as it is stored).
struct NotaDaLinha {
    std::string tipo, serie, servico, situacao;
    std::optional<long long> numero, numeroFinal;
    std::optional<Date> emissao;
    Date mes;  // first day of the month of issue
    bool comEstado = false;
    std::optional<Currency> valor, retido;
    std::string tomador, estado, municipio, observacao, complemento, objetoIsencao;
    double aliquota = 0;
};

class ConferenciaDeNotas {
public:
    explicit ConferenciaDeNotas(Database& db);

    // The line (Windows-1252, one byte per character, of 455 or 457
    // characters) checked for `declarante`; the entries in order.
    std::vector<EntradaDaLinha> confere(std::string_view linha, const DeclaranteDaImportacao& declarante,
                                        NotaDaLinha& nota);

private:
    Database& db_;
    PeriodosDeServico servicos_;
    LocaisConhecidos locais_;
};

// The month of incidence of an invoice line: "01" and characters 41 to 48;
// nullopt when they are not a month.
std::optional<Date> MesDaLinhaDeNota(std::string_view linha);

}  // namespace zim
