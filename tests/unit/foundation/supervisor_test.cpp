// Supervisor support: the background callback queue, the counted periodic tick, the sleeping
// delay, and automatic reload settling on a clock driven by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/host/host.h"
#include "py/ovhal.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/boot_output.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/tick.h"
#include "supervisor/shared/vm_hooks.h"

namespace {

using clk = std::chrono::steady_clock;

std::vector<int> calls;
background_callback_t cb_a, cb_b;

void record(void *data) {
    calls.push_back((int)(intptr_t)data);
}

void requeue_self(void *data) {
    calls.push_back((int)(intptr_t)data);
    background_callback_add(&cb_a, requeue_self, data);
}

void nested_run(void *data) {
    calls.push_back((int)(intptr_t)data);
    background_callback_run_all(); // returns at once: callbacks do not nest
    calls.push_back(-1);
}

struct Background : ::testing::Test {
    void SetUp() override {
        calls.clear();
        background_callback_reset();
        background_callback_run_all();
        calls.clear();
    }
};

TEST_F(Background, QueuedOnceRunInOrder) {
    background_callback_add(&cb_a, record, (void *)1);
    background_callback_add(&cb_b, record, (void *)2);
    background_callback_add(&cb_a, record, (void *)1); // already queued: still once
    EXPECT_TRUE(background_callback_pending());
    background_callback_run_all();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    background_callback_run_all();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Background, RequeueWaitsForTheNextRunAndNestingReturns) {
    background_callback_add(&cb_a, requeue_self, (void *)7);
    background_callback_run_all();
    EXPECT_EQ(calls, (std::vector<int>{7}));
    background_callback_run_all();
    EXPECT_EQ(calls, (std::vector<int>{7, 7}));
    background_callback_reset(); // records outside the heap stay queued
    EXPECT_TRUE(background_callback_pending());
    background_callback_add(&cb_b, nested_run, (void *)3);
    calls.clear();
    background_callback_run_all();
    // cb_a ran once (requeued itself), cb_b's nested run did not run cb_a again.
    EXPECT_EQ(calls, (std::vector<int>{7, 3, -1}));
    cb_a.fun = nullptr; // a null function is skipped
    background_callback_run_all();
    EXPECT_FALSE(background_callback_pending());
}

TEST_F(Background, PreventedQueueWaits) {
    background_callback_prevent();
    background_callback_add(&cb_a, record, (void *)5);
    background_callback_run_all();
    EXPECT_TRUE(calls.empty());
    background_callback_allow();
    background_callback_run_all();
    EXPECT_EQ(calls, (std::vector<int>{5}));
}

TEST(Tick, CountedEnableAndDisable) {
    port_init();
    EXPECT_FALSE(supervisor_tick_running());
    supervisor_enable_tick();
    supervisor_enable_tick();
    supervisor_disable_tick();
    EXPECT_TRUE(supervisor_tick_running());
    // The running timer queues the background tick from its interrupt context.
    background_callback_run_all();
    auto start = clk::now();
    while (!background_callback_pending() && clk::now() - start < std::chrono::seconds(10)) {
        usleep(1000);
    }
    EXPECT_TRUE(background_callback_pending());
    supervisor_disable_tick();
    EXPECT_FALSE(supervisor_tick_running());
    supervisor_disable_tick(); // without an enable: stays at 0
    supervisor_enable_tick();
    EXPECT_TRUE(supervisor_tick_running());
    supervisor_disable_tick();
    EXPECT_FALSE(supervisor_tick_running());
    background_callback_run_all();
}

TEST(Delay, ZeroReturnsAtOnceAndShortRestsRunCallbacks) {
    background_callback_add(&cb_a, record, (void *)9);
    calls.clear();
    ov_hal_delay_ms(0);
    EXPECT_TRUE(calls.empty());
    auto start = clk::now();
    ov_hal_delay_ms(40);
    double took = std::chrono::duration<double, std::milli>(clk::now() - start).count();
    EXPECT_EQ(calls, (std::vector<int>{9}));
    EXPECT_GE(took, 39.0);
    EXPECT_LT(took, 10000.0);
}

// Drives the uptime so that the supervisor's millisecond clock reads `ms`.
void set_ms(uint32_t ms) {
    int64_t ticks = (int64_t)ms * 10;
    host_clock_set_ticks(ticks);
    while (supervisor_ticks_ms32() < ms) {
        host_clock_set_ticks(++ticks);
    }
}

struct Autoreload : ::testing::Test {
    void SetUp() override {
        host_clock_set_manual(true);
        set_ms(0);
        autoreload_resume(0xffffffff);
        autoreload_enable();
        supervisor_vm_handle_pending();
        supervisor_set_run_reason(RUN_REASON_STARTUP);
    }
    void TearDown() override {
        autoreload_reset();
        autoreload_disable();
        host_clock_set_manual(false);
    }
};

TEST_F(Autoreload, ThreeSavesStopOnceAndSettleAfterTheLast) {
    set_ms(1000);
    autoreload_trigger();
    EXPECT_TRUE(autoreload_pending());
    EXPECT_TRUE(supervisor_vm_is_interrupted()); // the program is stopped at the first save
    EXPECT_EQ(supervisor_get_run_reason(), RUN_REASON_AUTO_RELOAD);
    supervisor_vm_handle_pending();
    set_ms(1200);
    autoreload_trigger();
    set_ms(1450);
    autoreload_trigger();
    EXPECT_FALSE(supervisor_vm_is_interrupted()); // later saves only move the settle time
    set_ms(1450 + 750);
    EXPECT_FALSE(autoreload_ready());
    set_ms(1450 + 751);
    EXPECT_TRUE(autoreload_ready());
    autoreload_reset();
    EXPECT_FALSE(autoreload_pending());
    EXPECT_FALSE(autoreload_ready());
}

TEST_F(Autoreload, SuspendedOrDisabledTriggersAreIgnored) {
    autoreload_suspend(AUTORELOAD_SUSPEND_REPL);
    set_ms(100);
    autoreload_trigger();
    EXPECT_FALSE(autoreload_pending());
    autoreload_resume(AUTORELOAD_SUSPEND_REPL);
    EXPECT_FALSE(autoreload_ready()); // the save during the prompt leaves nothing behind

    // A suspension that starts after a trigger holds the reload back until it ends.
    autoreload_trigger();
    autoreload_suspend(AUTORELOAD_SUSPEND_USB);
    set_ms(5000);
    EXPECT_FALSE(autoreload_ready());
    autoreload_resume(AUTORELOAD_SUSPEND_USB);
    EXPECT_TRUE(autoreload_ready());
    autoreload_reset();
    supervisor_vm_handle_pending();

    autoreload_disable();
    autoreload_trigger();
    EXPECT_FALSE(autoreload_pending());
    EXPECT_FALSE(supervisor_vm_is_interrupted());
}

TEST_F(Autoreload, TriggerAtTimeZeroAndAcrossTheWrap) {
    set_ms(0);
    autoreload_trigger();
    EXPECT_TRUE(autoreload_pending()); // stored as 1, not as "none"
    EXPECT_FALSE(autoreload_ready());  // and the clock still at 0 is not "long ago"
    set_ms(752);
    EXPECT_TRUE(autoreload_ready());
    autoreload_reset();
    // The 32-bit millisecond count wraps after 49.7 days; the settle time still counts.
    host_clock_set_ticks(((int64_t)1 << 32) * 10 - 2000 * 10);
    autoreload_trigger();
    host_clock_advance_ticks(3000 * 10);
    EXPECT_TRUE(autoreload_ready());
}

TEST(Reload, SupervisorReloadIsImmediate) {
    reload_initiate(RUN_REASON_SUPERVISOR_RELOAD);
    EXPECT_TRUE(ov_hal_is_interrupted());
    EXPECT_EQ(supervisor_get_run_reason(), RUN_REASON_SUPERVISOR_RELOAD);
    EXPECT_FALSE(autoreload_pending());
    // A pending reload ends a delay at once.
    auto start = clk::now();
    ov_hal_delay_ms(60000);
    EXPECT_LT(clk::now() - start, std::chrono::seconds(10));
    supervisor_vm_handle_pending();
}

TEST(BootOutput, CapturedUpToTheFileLimit) {
    char buf[BOOT_OUTPUT_FILE_LIMIT];
    std::string line(60, 'x');
    // Exactly 486 bytes fit without a marker.
    boot_output_start(buf);
    for (int i = 0; i < 8; i++) {
        boot_output_capture(line.data(), line.size()); // 480
    }
    boot_output_capture("abcdef", 6);
    EXPECT_EQ(boot_output_length(), 486u);
    EXPECT_TRUE(boot_output_active());
    // One byte more: the write is cut at 486, marked, and capture ends.
    boot_output_capture("!", 1);
    ASSERT_EQ(boot_output_length(), 512u);
    EXPECT_EQ(std::string(buf + 480, 32), "abcdef[truncated due to length]\n");
    EXPECT_FALSE(boot_output_active());
    boot_output_capture("more", 4);
    EXPECT_EQ(boot_output_length(), 512u);

    // A single long write is cut the same way.
    boot_output_start(buf);
    std::string big(700, 'y');
    boot_output_capture(big.data(), big.size());
    ASSERT_EQ(boot_output_length(), 512u);
    EXPECT_EQ(std::string(buf + 485, 2), "y[");
    boot_output_stop();
}

} // namespace
