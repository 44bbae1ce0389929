/*
 * Checks when a SettingsSaver asks for a write: after changed(), due() turns true once the clock
 * passed in has moved on by the rest with no further change, and saved() makes it clean again.
 */
#include <gtest/gtest.h>

#include "settings/SettingsSaver.h"

namespace tarven {
namespace {

TEST(SettingsSaver, NothingChangedNothingToWrite) {
    const SettingsSaver saver;
    EXPECT_FALSE(saver.dirty());
    EXPECT_FALSE(saver.due(1e6));
}

TEST(SettingsSaver, ARunOfChangesWritesOnceItRests) {
    SettingsSaver saver;
    int writes = 0;
    // Volume steps every 0.2 s for two seconds, then the clock runs on to 5 s.
    for (int tick = 0; tick <= 50; ++tick) {
        const double now = tick * 0.1;
        if (tick <= 20 && tick % 2 == 0) {
            saver.changed(now);
        }
        if (saver.due(now)) {
            ++writes;
            // The last change comes at tick 20, at 2.0 s, so the write belongs one rest later;
            // 1e-9 allows for rounding.
            EXPECT_GE(now, 2.0 + SettingsSaver::kRestSeconds - 1e-9);
            saver.saved();
        }
    }
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(saver.dirty());
}

TEST(SettingsSaver, TheRestCountsFromTheLatestChange) {
    SettingsSaver saver(0.5);
    saver.changed(10.0);
    saver.changed(10.4);
    EXPECT_FALSE(saver.due(10.5));
    EXPECT_FALSE(saver.due(10.89));
    // The end of the rest counts as rested: 10.4 + 0.5 = 10.9.
    EXPECT_TRUE(saver.due(10.9));
}

TEST(SettingsSaver, AChangeAfterASaveIsDirtyAgain) {
    SettingsSaver saver;
    saver.changed(0.0);
    ASSERT_TRUE(saver.due(1.0));
    saver.saved();
    EXPECT_FALSE(saver.dirty());
    saver.changed(1.5);
    EXPECT_TRUE(saver.dirty());  // at exit now, the file is written
    EXPECT_FALSE(saver.due(2.0));
    EXPECT_TRUE(saver.due(2.5));
}

}  // namespace
}  // namespace tarven
