#pragma once
// A month of the fixture declarant written straight into the tables (no
// record rule runs), with the second data module placed on it as the
// callers of the analysis leave it, and the analysis run over it.
#include <string>
#include <utility>
#include <vector>

#include "declaration/analysis.h"
#include "support/document_rows.h"

namespace zim::test {

using Campos = std::vector<std::pair<std::string, Value>>;

class MesAnalisado {
public:
    // Month `mes` with no declared service; the documents of services taken
    // ("D", "0") are declared with "Não houve movimento" ticked.
    explicit MesAnalisado(const std::string& mes = "04/2006", const std::string& tpDec = "1");

    ZimWorld w;
    std::string mes;
    std::vector<std::string> linhas;  // every line the analysis wrote, empty ones included

    // A declared service; `semMovimento` ticks "Não houve movimento".
    void servico(const std::string& tpDf, const std::string& nrServ, bool semMovimento = false);
    void registra(const std::string& nrServ);  // a service of the declarant's register
    void regime(const std::string& nrServ, const Campos& campos);
    // A taxed "NFS" of series "A" of service 01011 on the 10th, which every
    // check accepts; `campos` replace or add fields.
    void nota(int numero, const Campos& campos = {});
    void deducao(int nota, const Campos& campos);
    void complemento(int nota, const Campos& campos);
    // A consumed ticket batch of service 12021 numbered 1 to 10.
    void ingresso(const Campos& campos = {});
    // A receipt ("RPA") of a provider in the municipality, of service "0".
    void documento(const Campos& campos = {});

    VereditoAnalise analisa(bool geracao = false, Progress* progresso = nullptr);
    EstadoAnalise estado;
    // The result lines only ("Erro : ..." and "Aviso : ...").
    std::vector<std::string> resultados() const;
    Value campo(const std::string& tabela, const std::string& campo, const std::string& onde);

private:
    void insere(const std::string& tabela, Campos padrao, const Campos& campos);
    Date dia(int d) const;
};

}  // namespace zim::test
