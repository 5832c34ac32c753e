// The word the interpreter tests at every branch check instead of calling the background
// queue: set whenever a record waits (also one queued by a running callback or left queued
// while callbacks are prevented), clear once the queue has run dry.
#include <gtest/gtest.h>

#include "py/runtime.h"
#include "supervisor/shared/background_callback.h"

namespace {

background_callback_t cb_a, cb_b;
int runs;

void count(void *) {
    runs++;
}

void requeue_once(void *) {
    runs++;
    if (runs == 1) {
        background_callback_add(&cb_a, requeue_once, nullptr);
    }
}

struct BackgroundFlag : ::testing::Test {
    void SetUp() override {
        background_callback_reset();
        background_callback_run_all();
        runs = 0;
    }
};

TEST_F(BackgroundFlag, FollowsTheQueue) {
    EXPECT_FALSE(ov_background_work_maybe());
    background_callback_add(&cb_a, count, nullptr);
    background_callback_add(&cb_b, count, nullptr);
    EXPECT_TRUE(ov_background_work_maybe());
    background_callback_run_all();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(ov_background_work_maybe());
}

TEST_F(BackgroundFlag, SetAgainByACallbackThatQueuesItself) {
    background_callback_add(&cb_a, requeue_once, nullptr);
    background_callback_run_all();
    EXPECT_TRUE(ov_background_work_maybe());  // the record waits for the next run
    background_callback_run_all();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(ov_background_work_maybe());
}

TEST_F(BackgroundFlag, StaysSetWhilePreventedAndAcrossReset) {
    background_callback_prevent();
    background_callback_add(&cb_a, count, nullptr);
    background_callback_run_all();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(ov_background_work_maybe());
    background_callback_allow();
    background_callback_reset();  // a record outside the heap stays queued
    EXPECT_TRUE(ov_background_work_maybe());
    background_callback_run_all();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ov_background_work_maybe());
}

}  // namespace
