/*
 * Loads reference tables from tab-separated text whose first line names fields of the table's
 * definition. Each cell is converted by its field's type and inserted through one statement that
 * is reused for every line. installReferenceData fills four tables inside a single transaction.
 */
#include "store/reference_data.h"

#include <vector>

#include "base/errors.h"
#include "base/format.h"
#include "store/database.h"
#include "store/schema.h"

namespace zim {

namespace {

// Keeps empty pieces: n separators give n + 1 parts, so text that ends in '\n' yields a last,
// empty line that loadTsv skips.
std::vector<std::string_view> split(std::string_view line, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == sep) {
            parts.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// An empty cell is null for every type. Dates are stored in their ISO form, and text width is
// counted in UTF-8 characters: a width of 2 rejects "São".
Value typed(const FieldDef& f, std::string_view text, int lineNo, const std::string& table) {
    if (text.empty()) return Value();
    auto bad = [&] {
        return StoreError("Tabela de referência " + table + ", linha " + std::to_string(lineNo) + ": valor '" +
                          std::string(text) + "' inválido para " + f.name + ".");
    };
    switch (f.type) {
        case FieldType::Date: {
            auto d = Date::fromIso(text);
            if (!d) throw bad();
            return Value(d->iso());
        }
        case FieldType::Integer:
        case FieldType::AutoInc: {
            auto n = parseInteger(text);
            if (!n) throw bad();
            return Value(std::int64_t(*n));
        }
        case FieldType::Money:
        case FieldType::Real: {
            auto d = parsePlainNumber(text);
            if (!d) throw bad();
            return Value(*d);
        }
        case FieldType::Text:
            if (utf8Length(text) > size_t(f.width)) throw bad();
            return Value(std::string(text));
    }
    return Value();
}

}  // namespace

void loadTsv(Database& db, const std::string& table, std::string_view tsv) {
    const TableDef& def = tableDef(table);
    auto lines = split(tsv, '\n');
    if (lines.empty()) throw StoreError("Tabela de referência " + table + " vazia.");
    auto header = split(lines[0], '\t');
    std::vector<const FieldDef*> fields;
    std::string cols, marks;
    for (auto h : header) {
        const FieldDef* f = def.field(std::string(h));
        if (!f) throw StoreError("Tabela de referência " + table + ": coluna desconhecida " + std::string(h) + ".");
        fields.push_back(f);
        cols += (cols.empty() ? "" : ", ") + f->name;
        marks += marks.empty() ? "?" : ", ?";
    }
    Statement insert(db, "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")");
    for (size_t n = 1; n < lines.size(); ++n) {
        std::string_view line = lines[n];
        // Strips the '\r' of CRLF line ends before the emptiness check and the split.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        auto parts = split(line, '\t');
        if (parts.size() != fields.size())
            throw StoreError("Tabela de referência " + table + ", linha " + std::to_string(n + 1) +
                             ": número de colunas incorreto.");
        // The reused statement is reset before each line's values are bound.
        insert.reset();
        for (size_t i = 0; i < parts.size(); ++i) insert.bind(int(i + 1), typed(*fields[i], parts[i], int(n + 1), table));
        while (insert.step()) {}
    }
}

void installReferenceData(Database& db) {
    Transaction tx(db);
    // The same state and municipality text fills both tables. The commit is reached only when
    // every load has succeeded.
    loadTsv(db, "estado_municipio", reference::estadoMunicipioTsv);
    loadTsv(db, "estado_municipio_1", reference::estadoMunicipioTsv);
    loadTsv(db, "servico_1", reference::servicoTsv);
    loadTsv(db, "servico_detalhe_1", reference::servicoDetalheTsv);
    tx.commit();
}

}  // namespace zim
