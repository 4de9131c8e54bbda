// zim-cli answers a routine's choices from the command's options, and a
// choice nobody answered stops the command naming the option to pass.
#include "cli/cli_prompter.h"

#include <gtest/gtest.h>

#include <functional>

namespace zim {
namespace {

std::string recusa(const std::function<void()>& escolha) {
    try {
        escolha();
    } catch (const erro& e) {
        return e.what();
    }
    return "(respondida)";
}

TEST(CliPrompter, AMissingAnswerNamesTheOptionToPass) {
    CliPrompter p;
    const std::vector<std::string> itens = {"01", "01A"};
    EXPECT_EQ(recusa([&] { p.chooseItem("Selecione\ro modelo", itens); }),
              "Selecione\no modelo\n(use --escolha para escolher um item da lista)");
    EXPECT_EQ(recusa([&] { p.chooseFolder("Pasta da cópia"); }), "Pasta da cópia\n(use --pasta para informar a pasta)");
    p.user = "ana";  // a user without its password is no answer
    EXPECT_EQ(recusa([&] { p.askCredentials("Proxy"); }), "Proxy\n(use --usuario e --senha para informá-los)");
    EXPECT_EQ(recusa([&] { p.question("Confirma?"); }), "Confirma?\n(use --sim para responder Sim)");
}

TEST(CliPrompter, ChoicesAreAnsweredFromTheOptions) {
    CliPrompter p;
    const std::vector<std::string> itens = {"01", "01A", "2"};
    // An item by its text, else by its number in the list.
    const std::pair<std::string, int> casos[] = {{"01A", 1}, {"2", 2}, {"1", 0}, {"3", 2}};
    for (const auto& [opcao, indice] : casos) {
        p.choice = opcao;
        EXPECT_EQ(p.chooseItem("Modelo", itens), indice) << opcao;
    }
    for (const std::string fora : {"4", "0", "01B"}) {
        p.choice = fora;
        EXPECT_EQ(recusa([&] { p.chooseItem("Modelo", itens); }), "Modelo\n--escolha " + fora + " não está na lista");
    }
    p.folder = "/dados";
    p.user = "ana";
    p.password = "segredo";
    EXPECT_EQ(p.chooseFolder("Pasta"), std::optional<std::string>("/dados"));
    EXPECT_EQ(p.askCredentials("Proxy"), (std::optional<Prompter::Credentials>({"ana", "segredo"})));
}

}  // namespace
}  // namespace zim
