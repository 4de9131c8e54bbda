#pragma once
// The export of one declarant's month to a text file in the layouts the
// import reads, in the variant of the month, Windows-1252, CR LF. The file
// is written whole or not at all; a value that does not fit its field
// refuses the export naming the row and the field, so no file the import
// would refuse is ever written.
#include <string>

#include "base/date.h"
#include "interchange/line_layouts.h"

namespace zim {

class Database;

struct ResultadoDaExportacao {
    enum class Situacao { Exportado, SemDocumentos, SemMovimento } situacao;
    std::string arquivo;  // the path written (".txt" appended when missing); empty without movement
    long long linhas = 0;
    std::string mensagem;  // the box's text
};

// ".txt" appended to a name whose last four characters are neither ".txt" nor ".TXT".
std::string NomeDoArquivoExportado(const std::string& escolhido);

// Raises erro with the reason when the month is not open, when a value
// does not fit, or when the file cannot be written (nothing is left then).
ResultadoDaExportacao ExportaMes(Database& db, TipoDeLinha tipo, const std::string& cnpjCpf, const std::string& ccm,
                                 const Date& mes, const std::string& arquivoEscolhido);

}  // namespace zim
