#include <gtest/gtest.h>

#include "progress/user_data.h"

namespace hive {
namespace {

TEST(UserData, ResetForTestsRestoresAFirstRun) {
    UserData::Level = 4;
    UserData::Sessions = 9;
    UserData::Honey = -20;  // the record itself allows a negative balance
    UserData::Keys = 3;
    UserData::ResetForTests();
    EXPECT_EQ(UserData::Level, 1);
    EXPECT_EQ(UserData::Sessions, 0);
    EXPECT_EQ(UserData::Honey, 175);
    EXPECT_EQ(UserData::Keys, 0);
}

}  // namespace
}  // namespace hive
