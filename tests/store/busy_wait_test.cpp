// A write that meets a store another program holds waits, says so once, and
// says when the wait is over.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "store/database.h"
#include "support/fixture.h"

namespace zim {
namespace {

TEST(BusyWait, AWriteWaitingForAnotherProgramIsAnnouncedAndEnded) {
    test::ZimWorld w;
    std::vector<bool> heard;
    Database::setBusyNotice([&](bool waiting) { heard.push_back(waiting); });

    Database other(w.databaseFile, false);
    other.begin();
    other.exec("DELETE FROM estado_municipio WHERE 0");  // takes the write lock
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.commit();
    });
    w.addDeclarant("11222333000181", "12345678");
    release.join();
    Database::setBusyNotice({});

    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(w.count("declarante"), 1);
}

}  // namespace
}  // namespace zim
