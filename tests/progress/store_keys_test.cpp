#include <gtest/gtest.h>

#include <set>
#include <string>

#include "progress/store_keys.h"

namespace hive {
namespace {

TEST(StoreKeys, FixedKeysAreTheSavedNamesAndDistinct) {
    const std::set<std::string> keys(kFixedStoreKeys.begin(), kFixedStoreKeys.end());
    const std::set<std::string> expected = {"Level",           "Sessions",        "Honey",      "Keys",
                                            "actionNumber",    "ConnectionKoeff", "Saved",      "NeedLoad",
                                            "IsLevelFinished", "PlayTime",        "HoneyEarned"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(keys.size(), kFixedStoreKeys.size());
}

TEST(StoreKeys, ActionLogKeysArePlainDecimal) {
    EXPECT_EQ(ActionLogKey(0), "0");
    EXPECT_EQ(ActionLogKey(7), "7");
    EXPECT_EQ(ActionLogKey(10), "10");
    // The largest 32-bit int, the longest key a non-negative index can give.
    EXPECT_EQ(ActionLogKey(2147483647), "2147483647");
    for (int i : {0, 1, 9, 10, 99, 100, 12345}) {
        EXPECT_TRUE(IsPureDecimal(ActionLogKey(i))) << i;
    }
}

TEST(StoreKeys, NamesThatWouldShareAKeyWithTheGameAreRecognised) {
    struct Case {
        const char* name;
        bool pureDecimal;
        bool collides;
    };
    // A name collides if it is pure ASCII digits or exactly a fixed key. "007" counts although
    // ActionLogKey(7) gives "7", because the check looks at the characters and not at the number.
    const Case cases[] = {
        {"0", true, true},
        {"42", true, true},
        {"007", true, true},
        {"", false, false},
        {"FlowerZone_14", false, false},
        {"14a", false, false},
        {"-1", false, false},
        {"+1", false, false},
        {" 1", false, false},
        {"1.5", false, false},
        {"\xd9\xa3", false, false},  // an Arabic-Indic digit is not an ASCII digit
        {"Honey", false, true},
        {"honey", false, false},  // store keys are case-sensitive
        {"actionNumber", false, true},
        {"IsLevelFinished", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPureDecimal(c.name), c.pureDecimal) << '"' << c.name << '"';
        EXPECT_EQ(CollidesWithStoreKey(c.name), c.collides) << '"' << c.name << '"';
    }
}

}  // namespace
}  // namespace hive
