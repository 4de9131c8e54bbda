// The scripted prompter answers the choices of a routine in order, and
// records each choice among the messages.
#include "base/prompter.h"

#include <gtest/gtest.h>

namespace zim {
namespace {

TEST(RecordingPrompter, ChoicesAreAnsweredFromTheScriptInOrderThenCancelled) {
    RecordingPrompter p;
    // Answers are queued in call order, whatever the kind of choice. A scripted std::nullopt is
    // answered as a cancel.
    p.answerItem(2);
    p.answerItem(std::nullopt);
    p.answerFolder("/dados/zim");
    p.answerCredentials(Prompter::Credentials{"ana", "segredo"});
    const std::vector<std::string> modelos = {"01", "01A", "02"};

    EXPECT_EQ(p.chooseItem("Selecione o modelo", modelos, "Modelos"), 2);
    // lastItems keeps the list passed to the most recent chooseItem.
    EXPECT_EQ(p.lastItems, modelos);
    EXPECT_EQ(p.chooseItem("Selecione o modelo", modelos), std::nullopt);
    EXPECT_EQ(p.chooseFolder("Pasta da cópia", "/tmp"), std::optional<std::string>("/dados/zim"));
    EXPECT_EQ(p.askCredentials("Proxy"), (std::optional<Prompter::Credentials>({"ana", "segredo"})));
    // The script ran out: every further choice is a cancel.
    EXPECT_EQ(p.chooseItem("Selecione o modelo", modelos), std::nullopt);
    EXPECT_EQ(p.chooseFolder("Pasta da cópia"), std::nullopt);
    EXPECT_EQ(p.askCredentials("Proxy"), std::nullopt);

    using E = RecordingPrompter::Entry;
    // Each entry holds the kind, then the prompt (or the starting folder for "folder", which is
    // empty when none was given), then the caption. Entries are recorded for cancelled calls too.
    EXPECT_EQ(p.entries(), (std::vector<E>{{"item", "Selecione o modelo", "Modelos"},
                                           {"item", "Selecione o modelo", ""},
                                           {"folder", "/tmp", "Pasta da cópia"},
                                           {"credentials", "", "Proxy"},
                                           {"item", "Selecione o modelo", ""},
                                           {"folder", "", "Pasta da cópia"},
                                           {"credentials", "", "Proxy"}}));
}

}  // namespace
}  // namespace zim
