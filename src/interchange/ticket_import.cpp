/*
 * Imports fixed-width ticket lines, the "Bilhetes de Diversão Pública" kind. Each line is cut once
 * into a BilheteDaLinha by corta. LinhasDeBilhete::confere uses that to collect every error the
 * line has. carrega then uses it to insert one ingresso row. The row goes under the line's month,
 * after the month and its "I" service are made sure for the declarant. PeriodosDeServico answers
 * both whether the service is valid on the ticket's day and which ISS rate the row carries.
 */
#include <memory>

#include "declarants/months.h"
#include "domain/services.h"
#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"
#include "interchange/line_kind.h"
#include "interchange/line_layouts.h"
#include "store/database.h"

namespace zim {

namespace {

// What a ticket line holds.
struct BilheteDaLinha {
    std::string servico, tipo, situacao, observacao;
    std::optional<Date> dia;
    std::optional<std::int64_t> inicial, final, quantidade, autorizacao;
    std::optional<Currency> preco;
};

// Readable text of one named field of the ticket layout; a field absent from the line comes back
// through TextoDoCampo, not as an exception here.
std::string texto(std::string_view linha, const char* campo) { return TextoDoCampo(kLinhaBilhete, linha, campo, false); }

// Parses every field into an optional, so a cell that does not read as a date, integer or amount
// leaves that member empty for confere to report.
BilheteDaLinha corta(std::string_view linha) {
    const auto bruto = [&](const char* campo) { return CampoNaLinha(kLinhaBilhete, linha, campo, false); };
    BilheteDaLinha b;
    b.servico = texto(linha, "NR_SERV");
    b.tipo = texto(linha, "TP_ING");
    b.situacao = texto(linha, "IN_SIT_ING");
    b.observacao = texto(linha, "DC_OBS_ING");
    b.dia = celula::LeData(bruto("DT_ING"));
    // A date before 1900-01-01 is treated as unreadable, so confere reports it as an invalid date.
    if (b.dia && *b.dia < Date(1900, 1, 1)) b.dia.reset();
    b.inicial = celula::LeInteiro(bruto("NR_INI_ING"));
    b.final = celula::LeInteiro(bruto("NR_FIM_ING"));
    b.quantidade = celula::LeInteiro(bruto("QT_ING"));
    b.autorizacao = celula::LeInteiro(bruto("NR_GUIA_ING"));
    b.preco = celula::LeCentavos(bruto("VL_ING"));
    return b;
}

// Ticket lines (one layout for every month): their checks, all errors, and
// each batch written under its month's declared ticket service.
class LinhasDeBilhete : public LinhasDoTipo {
public:
    explicit LinhasDeBilhete(Database& db) : db_(db), servicos_(db) {}

    // The text names a fixed count of 278 characters; tamanhoAceito compares with the layout's own
    // width.
    std::string mensagemDeTamanho(size_t tamanho) const override {
        return "- Contém " + std::to_string(tamanho) +
               " caracteres e deverá conter 278 caracteres.\r\rO arquivo selecionado não corresponde à um arquivo de "
               "Bilhetes de Diversão Pública.";
    }
    bool tamanhoAceito(size_t tamanho) const override { return tamanho == TamanhoDaLinha(kLinhaBilhete, false); }

    // Every check runs, so one line can yield several errors; none of them stops at the first
    // failure.
    std::vector<EntradaDaLinha> confere(std::string_view linha, const DeclaranteDaImportacao& d,
                                        PerguntaDaImportacao& pergunta) override {
        std::vector<EntradaDaLinha> e;
        const auto erro = [&e](const char* m) { e.push_back({EntradaDaLinha::Tipo::Erro, m}); };
        // The service is only checked when the date read, because validity depends on the emission
        // day.
        const BilheteDaLinha b = corta(linha);
        if (b.tipo != "C" && b.tipo != "H") erro("- Tipo de bilhete inválido.");
        if (!b.dia) erro("- Data do bilhete inválida.");
        else if (!servicos_.servicoValido(b.servico, *b.dia))
            erro("- Serviço não está válido para o dia de emissão do bilhete");
        if (!b.inicial) erro("- Número inicial do bilhete inválido.");
        else if (*b.inicial < 1) erro("- Número inicial do bilhete deve ser maior que zero.");
        if (!b.final || *b.final < 1) erro("- Número final do bilhete deve ser maior que zero.");
        else if (b.inicial && *b.final < *b.inicial) erro("- Número final do bilhete deve ser maior que o número inicial.");
        if (b.situacao != "T" && b.situacao != "F") erro("- Situação de bilhete inválida.");
        if (!b.quantidade) erro("- Quantidade de bilhete inválida.");
        else if (*b.quantidade < 1) erro("- Quantidade de bilhete deve ser maior que zero.");
        else if (b.inicial && b.final && *b.final - *b.inicial + 1 < *b.quantidade)
            erro("- Quantidade de bilhete não pode ser maior que o intervalo da numeração.");
        if (!b.preco) erro("- Preço do bilhete inválido.");
        else if (b.tipo == "C" && *b.preco <= Currency()) erro("- Preço do bilhete deve ser maior que zero.");
        if (!b.autorizacao) erro("- Número da Autorização do bilhete inválida.");
        else if (b.tipo == "H" && *b.autorizacao < 1) erro("- Número da Autorização do bilhete deve ser maior que zero.");
        // When the ticket's month already has ticket rows for the declarant, a refusal of the
        // question becomes an error on the line.
        if (b.dia && TemLinhasNoMes(db_, "ingresso", d, primeiroDia(*b.dia)) &&
            !pergunta.continua("Já existem bilhetes cadastrados nesta incidência.\rCaso os bilhetes do arquivo de "
                               "importação já estejam cadastrados, eles ficarão duplicados no sistema.\rDeseja "
                               "continuar a importação?"))
            erro("- Importação não poderá ser feita. Bilhetes deste mês já cadastrados.");
        return e;
    }

    // Expects a line confere accepted: the date, numbers, quantity, price and authorization are
    // dereferenced without checks.
    bool carrega(std::uint64_t, std::string_view linha, const DeclaranteDaImportacao& d,
                 const std::function<void(const std::string&)>&) override {
        const BilheteDaLinha b = corta(linha);
        const Date mes = primeiroDia(*b.dia);
        const auto periodo = servicos_.servicoValido(b.servico, *b.dia);
        // The month and its "I" service must exist for the declarant before the ticket row that
        // refers to them is inserted.
        GaranteMesImportado(db_, d.identificador, d.ccm, mes, true);
        GaranteServicoImportado(db_, d.identificador, d.ccm, mes, "I", b.servico);
        auto st = db_.prepared(
            "INSERT INTO ingresso (NR_SEQ_ING, CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, TP_ING, DT_ING, "
            "NR_INI_ING, NR_FIM_ING, QT_ING, VL_ING, PC_ISS_ING, NR_GUIA_ING, DC_OBS_ING, IN_SIT_ING) VALUES ("
            // the store numbers a ticket as the largest number plus one
            "(SELECT COALESCE(MAX(NR_SEQ_ING), 0) + 1 FROM ingresso), ?, ?, ?, 'I', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int i = 1;
        // Bound in the order of the placeholders, from 1. The ISS rate is 0 for situation "F" or
        // when no service period covers the day. An empty observation is stored as null.
        for (const Value& v : {Value(d.identificador), Value(d.ccm), Value(mes), Value(b.servico), Value(b.tipo),
                               Value(*b.dia), Value(*b.inicial), Value(*b.final), Value(*b.quantidade),
                               Value(b.preco->toDouble()), Value(b.situacao == "F" || !periodo ? 0.0 : periodo->pcIss),
                               Value(*b.autorizacao), b.observacao.empty() ? Value() : Value(b.observacao),
                               Value(b.situacao)})
            st->bind(i++, v);
        st->step();
        return true;
    }

private:
    // The month key: the same year and month, with the day forced to 1.
    static Date primeiroDia(const Date& d) { return Date(d.year(), d.month(), 1); }

    Database& db_;
    // Built on the same database, for the service checks of confere and carrega.
    PeriodosDeServico servicos_;
};

}  // namespace

// The only way out of this file: the ticket lines as the generic line kind the import runs on.
std::unique_ptr<LinhasDoTipo> LinhasDeBilhetes(Database& db) { return std::make_unique<LinhasDeBilhete>(db); }

}  // namespace zim
