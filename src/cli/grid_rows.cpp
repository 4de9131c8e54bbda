/*
 * Turns a command's CAMPO=valor words into a map of fields, checks them against the fields a
 * command accepts, and types them into a cursor row in the grid's column order inside one
 * transaction. A record command calls leCampos, then aceitaSomente, then gravaLinha, which puts
 * digitaNaOrdem between append or edit and post. excluiLinhaAtual deletes the current row only
 * after a yes answer. sequenciaInformada reads --sequencia as a positive number.
 */
#include "cli/grid_rows.h"

#include <algorithm>

#include "base/errors.h"
#include "base/format.h"
#include "base/prompter.h"
#include "cli/options.h"
#include "domain/input_check.h"
#include "store/cursor.h"
#include "store/database.h"

namespace zim {

Campos leCampos(const Opcoes& o) {
    Campos campos;
    for (const std::string& w : o.palavras) {
        const auto igual = w.find('=');
        // igual == 0 refuses "=x", which has no field name. Only the first '=' splits the word, so
        // "A=b=c" gives field A the value "b=c", and "A=" gives A an empty value.
        if (igual == std::string::npos || igual == 0) throw UsoIncorreto("esperado CAMPO=valor: " + w);
        const std::string campo = w.substr(0, igual), valor = w.substr(igual + 1);
        exigeTextoLimpo(campo, valor);
        auto [it, novo] = campos.emplace(campo, valor);
        // A field repeated with the same value is accepted, and emplace keeps the first copy.
        if (!novo && it->second != valor) throw UsoIncorreto(campo + " foi dado duas vezes com valores diferentes");
    }
    return campos;
}

void aceitaSomente(const Campos& campos, const std::vector<std::string>& aceitos) {
    for (const auto& [campo, valor] : campos)
        if (std::find(aceitos.begin(), aceitos.end(), campo) == aceitos.end())
            throw UsoIncorreto("campo desconhecido: " + campo);
}

void digitaNaOrdem(Cursor& c, const std::vector<std::string>& colunas, const Campos& campos,
                   const AoEntrarNaColuna& aoEntrar) {
    for (const std::string& campo : colunas) {
        // aoEntrar runs for every column, including those the command did not give, before the
        // skip below.
        if (aoEntrar) aoEntrar(c, campo);
        auto it = campos.find(campo);
        if (it == campos.end()) continue;
        try {
            c.setText(campo, it->second);
        } catch (const erro&) {
            throw;  // a rule's own message
        } catch (const std::exception& e) {
            // Any other exception from setText gets the field name put in front of its text, e.g.
            // "VL_NF: " followed by the library's message.
            throw erro(campo + ": " + e.what());
        }
    }
}

void gravaLinha(Cursor& visao, bool nova, const std::vector<std::string>& colunas, const Campos& campos,
                const AoEntrarNaColuna& aoEntrar) {
    Transaction t(visao.database());
    if (nova) visao.append();
    else visao.edit();
    digitaNaOrdem(visao, colunas, campos, aoEntrar);
    // commit comes only after post has returned. If typing or post throws, the scope ends without
    // commit.
    visao.post();
    t.commit();
}

bool excluiLinhaAtual(Cursor& visao, Prompter& prompter) {
    if (!prompter.question("Confirma a exclusão do registro selecionado?", "Confirmação")) return false;
    Transaction t(visao.database());
    visao.remove();
    t.commit();
    return true;
}

std::int64_t sequenciaInformada(const Opcoes& o) {
    const std::string texto = o.exige("sequencia");
    // Only words made entirely of digits reach parseInteger, so "-1" or "1a" give nullopt at once.
    // "007" parses to 7, and 0 is then refused by the < 1 check.
    const auto n = texto.find_first_not_of("0123456789") == std::string::npos ? parseInteger(texto) : std::nullopt;
    if (!n || *n < 1) throw UsoIncorreto("--sequencia deve ser o número de sequência mostrado pela listagem");
    return *n;
}

}  // namespace zim
