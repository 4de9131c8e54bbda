// The file filters the windows write, read into what a file dialog offers.
#include <gtest/gtest.h>

#include "base/prompter.h"

namespace zim {
namespace {

// Each filter string alternates caption and pattern list, split on '|'. Each pattern list is split
// on ';', and a trailing ';' adds no empty pattern. An empty string gives no filters.
TEST(FileFilter, CaptionsAndPatternsInTurn) {
    struct Caso {
        std::string filtro;
        std::vector<FiltroDeArquivo> esperado;
    };
    const Caso casos[] = {
        {"", {}},
        {"Arquivos texto|*.txt|Arquivos ASCII|*.asc", {{"Arquivos texto", {"*.txt"}}, {"Arquivos ASCII", {"*.asc"}}}},
        {"Declarações|*.txt;*.asc;", {{"Declarações", {"*.txt", "*.asc"}}}},
        {"Todos|*", {{"Todos", {"*"}}}},
    };
    for (const Caso& c : casos) EXPECT_EQ(LeFiltroDeArquivos(c.filtro), c.esperado) << c.filtro;
}

// Both strings end on a caption with no pattern list after it.
TEST(FileFilter, ACaptionWithoutPatternsIsRefused) {
    EXPECT_THROW(LeFiltroDeArquivos("Arquivos texto"), std::invalid_argument);
    EXPECT_THROW(LeFiltroDeArquivos("A|*.a|B"), std::invalid_argument);
}

}  // namespace
}  // namespace zim
