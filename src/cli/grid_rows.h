#pragma once
// What the record commands do as a document grid does: the CAMPO=valor
// words typed into a row in the grid's column order, the row stored with
// everything its rules write, a row deleted after the grid's question.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zim {

class Cursor;
class Prompter;
struct Opcoes;

using Campos = std::map<std::string, std::string>;

// The command's CAMPO=valor words. A word without "=" or without a field
// name, or a field given twice with different values, is a usage error;
// a value that is not clean text is refused naming its field.
Campos leCampos(const Opcoes& o);

// A field outside `aceitos` is a usage error.
void aceitaSomente(const Campos& campos, const std::vector<std::string>& aceitos);

// What a grid does when its cursor enters a column, before anything is
// typed there (a proposed value).
using AoEntrarNaColuna = std::function<void(Cursor& linha, const std::string& campo)>;

// Types the fields given into the row being edited in the order of
// `colunas` (the grid's), whatever order the command line named them in, so
// their rules run as they do in the grid; `aoEntrar` runs for every column
// on the way. A value the field cannot hold is refused naming the field.
void digitaNaOrdem(Cursor& c, const std::vector<std::string>& colunas, const Campos& campos,
                   const AoEntrarNaColuna& aoEntrar = {});

// Types the fields into a new row of `visao` (or into its current row) and
// stores it. The row and whatever its rules write with it are stored
// together or not at all.
void gravaLinha(Cursor& visao, bool nova, const std::vector<std::string>& colunas, const Campos& campos,
                const AoEntrarNaColuna& aoEntrar = {});

// Deletes the current row of `visao` once the grid's question is answered
// yes; false when it is not.
bool excluiLinhaAtual(Cursor& visao, Prompter& prompter);

// --sequencia: the number the store gave a row of a table without a natural
// key (tickets, documents of services taken), as the listings show it.
std::int64_t sequenciaInformada(const Opcoes& o);

}  // namespace zim
