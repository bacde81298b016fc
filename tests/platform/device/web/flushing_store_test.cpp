#include "platform/device/web/flushing_store.h"

#include <gtest/gtest.h>

namespace hive {
namespace {

// The browser writes its save folder back to IndexedDB only after a commit that changed
// something: frames that change nothing must not copy the save, and no change may be missed.
TEST(FlushingStore, SaysOnceWhenACommitWroteSomething) {
    FlushingStore store(MakeMemoryStore());
    store.Commit();
    EXPECT_FALSE(store.TakeWritten()) << "a frame without changes";

    store.SetInt("Honey", 150);
    EXPECT_FALSE(store.TakeWritten()) << "not before the commit";
    store.Commit();
    EXPECT_TRUE(store.TakeWritten());
    EXPECT_FALSE(store.TakeWritten()) << "once per commit";
    EXPECT_EQ(store.GetInt("Honey"), 150);

    // Every kind of change counts, and changes of several commits are not lost.
    store.SetFloat("ConnectionKoeff", 1.03f);
    store.Commit();
    store.SetString("Log", "a");
    store.DeleteKey("Honey");
    store.Commit();
    EXPECT_TRUE(store.TakeWritten());
    store.DeleteAll();
    store.Commit();
    EXPECT_TRUE(store.TakeWritten());
    EXPECT_FALSE(store.HasKey("Log"));
}

}  // namespace
}  // namespace hive
