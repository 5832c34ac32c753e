// Port services: tick conversion, wake-up deadlines and idle sleep, the outer heap's pools and
// fallback, and nestable interrupt masking.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "platform/host/host.h"
#include "ports/zephyr-kl/supervisor/port_heap_regions.h"
#include "supervisor/port.h"
#include "supervisor/shared/mcu_interrupts.h"
#include "supervisor/shared/tick.h"

// Exercises the port layer through its public calls, partly on a clock set by hand and partly in
// real time. Real-time cases use loose upper limits, so a slow machine passes while a missed
// wake-up does not. The heap cases each install their own regions, replacing the earlier ones, and
// give back what they took so that the usage count ends at zero. The masking cases watch a
// periodic timer stop and resume, and finish with a child process that is expected to exit.
uint32_t common_hal_mcu_interrupt_nesting(void);

namespace {

using clk = std::chrono::steady_clock;

double ms_since(clk::time_point t) {
    return std::chrono::duration<double, std::milli>(clk::now() - t).count();
}

// The manual clock is a process-wide switch, so TearDown must turn it off; the later cases that
// sleep or run timers need time that moves by itself.
struct ManualClock : ::testing::Test {
    void SetUp() override {
        host_clock_set_manual(true);
        host_clock_set_ticks(0);
    }
    void TearDown() override {
        host_clock_set_manual(false);
    }
};

TEST_F(ManualClock, RawTicksAndSubticks) {
    struct {
        // Kernel ticks run at 10000 per second, raw ticks at 1024, and a subtick is 1/32 of a raw
        // tick. For 10001: 10001 * 32768 / 10000 = 32771 rounded down, which is 1024 * 32 + 3, so
        // raw is 1024 and sub is 3.
        int64_t kernel_ticks;
        uint64_t raw;
        uint8_t sub;
        uint64_t ms;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 0, 3, 0},           // 1/10000 s = 3.2768/32768 s
        {10000, 1024, 0, 1000}, // one second
        {10001, 1024, 3, 1000},
        {5000, 512, 0, 500},
        {36000000, 3686400, 0, 3600000}, // one hour
    };
    for (auto &c : cases) {
        host_clock_set_ticks(c.kernel_ticks);
        // Preset to a value outside the subtick range 0 to 31, so a call that leaves it unwritten
        // is caught.
        uint8_t sub = 0xff;
        EXPECT_EQ(port_get_raw_ticks(&sub), c.raw) << c.kernel_ticks;
        EXPECT_EQ(sub, c.sub) << c.kernel_ticks;
        EXPECT_EQ(port_get_raw_ticks(nullptr), c.raw);
        EXPECT_EQ(supervisor_ticks_ms64(), c.ms) << c.kernel_ticks;
    }
    // 32-bit milliseconds wrap; the 64-bit count does not.
    host_clock_set_ticks((int64_t)50 * 24 * 3600 * 10000);
    // 50 days are 4320000000 ms, just past 2^32 = 4294967296, so the 32-bit count has wrapped to
    // 25032704.
    EXPECT_EQ(supervisor_ticks_ms64(), (uint64_t)50 * 24 * 3600 * 1000);
    EXPECT_EQ(supervisor_ticks_ms32(), (uint32_t)((uint64_t)50 * 24 * 3600 * 1000));
}

TEST_F(ManualClock, EarliestDeadlineWinsAndIdleResetsIt) {
    host_clock_set_ticks(1000);
    EXPECT_EQ(port_idle_deadline_ticks(), INT64_MAX);
    port_interrupt_after_ticks(1024); // one second = 10000 kernel ticks
    EXPECT_EQ(port_idle_deadline_ticks(), 1000 + 10000);
    port_interrupt_after_ticks(2048); // later: does not postpone
    EXPECT_EQ(port_idle_deadline_ticks(), 1000 + 10000);
    port_interrupt_after_ticks(100); // earlier: wins (100 * 10000 >> 10 = 976)
    EXPECT_EQ(port_idle_deadline_ticks(), 1000 + 976);
    // The clock reaching the deadline ends the wait.
    std::thread t([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        host_clock_set_ticks(1000 + 976);
    });
    port_idle_until_interrupt();
    t.join();
    EXPECT_GE(k_uptime_ticks(), 1000 + 976);
    // INT64_MAX means no deadline. The wait has to clear the old one, or the next idle would end
    // at once on a time already past.
    EXPECT_EQ(port_idle_deadline_ticks(), INT64_MAX);
}

TEST(Idle, SleepsUntilTheDeadline) {
    auto start = clk::now();
    // 52 / 1024 s is 50.8 ms; the lower limit of 45 leaves room for rounding.
    port_interrupt_after_ticks(52); // about 51 ms
    port_idle_until_interrupt();
    double took = ms_since(start);
    EXPECT_GE(took, 45.0);
    EXPECT_LT(took, 5000.0);
}

TEST(Idle, WakeFromAnotherThreadEndsItEarly) {
    auto start = clk::now();
    std::thread t([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        port_wake_main_task();
    });
    // A backstop: if the wake-up were lost, the wait would end after a minute and fail the 10 s
    // limit.
    port_interrupt_after_ticks(60 * 1024); // a minute
    port_idle_until_interrupt();
    t.join();
    EXPECT_LT(ms_since(start), 10000.0);
    // A wake-up that came before the wait is not lost, and is used up by it.
    port_wake_main_task();
    start = clk::now();
    port_idle_until_interrupt();
    EXPECT_LT(ms_since(start), 10000.0);
    // 30 raw ticks are about 29 ms. Had the earlier wake-up still been pending, this wait would
    // return at once and miss the 20 ms minimum.
    port_interrupt_after_ticks(30);
    start = clk::now();
    port_idle_until_interrupt();
    EXPECT_GE(ms_since(start), 20.0);
}

// ---- Outer heap -----------------------------------------------------------------------------

alignas(8) uint8_t region_a[48 * 1024];
alignas(8) uint8_t region_b[16 * 1024];

// The end is exclusive, and a null pointer counts as outside, so asserting on this also catches a
// failed allocation.
bool inside(void *p, uint8_t *region, size_t size) {
    return (uint8_t *)p >= region && (uint8_t *)p < region + size;
}

TEST(OuterHeap, PoolsAccountingAndLargestFree) {
    const struct k_ram_region regions[2] = {
        {(uintptr_t)region_a, (uintptr_t)region_a + sizeof(region_a)},
        {(uintptr_t)region_b, (uintptr_t)region_b + sizeof(region_b)},
    };
    port_heap_init_regions(regions, 2);
    ASSERT_EQ(port_heap_pool_count(), 2u);
    size_t largest = port_heap_get_largest_free_size();
    EXPECT_GT(largest, 40u * 1024);
    EXPECT_LE(largest, sizeof(region_a));

    // Only region_a can hold 40 KiB, and less than 8 KiB remains there. The 12 KiB block must then
    // go to region_b, leaving under 4 KiB, which is why the largest free size is below 9 KiB.
    void *a = port_malloc(40 * 1024, false);
    ASSERT_TRUE(inside(a, region_a, sizeof(region_a)));
    EXPECT_GE(port_heap_tlsf_used(), 40u * 1024);
    // The next large block only fits in the second region.
    void *b = port_malloc(12 * 1024, true);
    ASSERT_TRUE(inside(b, region_b, sizeof(region_b)));
    EXPECT_LT(port_heap_get_largest_free_size(), 9u * 1024);
    // Asking for exactly the reported size must succeed inside a pool, which shows that the report
    // already allows for the allocator's own overhead.
    void *c = port_malloc(port_heap_get_largest_free_size(), false);
    EXPECT_TRUE(inside(c, region_a, sizeof(region_a)) || inside(c, region_b, sizeof(region_b)));

    // Growing keeps the contents; accounting follows the block sizes.
    strcpy((char *)b, "outer");
    size_t before = port_heap_tlsf_used();
    // This call shrinks the block from 12 to 6 KiB, so the used count must fall. Only b2 may be
    // used afterwards, since the block may have moved.
    void *b2 = port_realloc(b, 6 * 1024, false);
    ASSERT_NE(b2, nullptr);
    EXPECT_STREQ((char *)b2, "outer");
    EXPECT_LT(port_heap_tlsf_used(), before);
    EXPECT_EQ(port_realloc(b2, 1024 * 1024, false), nullptr); // too big: old block stays
    EXPECT_STREQ((char *)b2, "outer");

    // With the pools exhausted, the system's malloc takes over, and its blocks go back to it.
    void *fallback = port_malloc(64 * 1024, false);
    ASSERT_NE(fallback, nullptr);
    EXPECT_FALSE(inside(fallback, region_a, sizeof(region_a)) || inside(fallback, region_b, sizeof(region_b)));
    // port_free() has to tell pool blocks from system ones by itself. An unchanged pool count
    // shows that foreign blocks were not booked as pool memory.
    size_t used = port_heap_tlsf_used();
    port_free(fallback);
    EXPECT_EQ(port_heap_tlsf_used(), used);
    void *libc_block = k_libc_malloc(100);
    port_free(libc_block);
    EXPECT_EQ(port_heap_tlsf_used(), used);

    port_free(a);
    port_free(b2);
    port_free(c);
    port_free(nullptr);
    EXPECT_EQ(port_heap_tlsf_used(), 0u);
    // More than 40 KiB in one piece again means the freed neighbours in region_a were merged.
    EXPECT_GT(port_heap_get_largest_free_size(), 40u * 1024);
}

TEST(OuterHeap, WithoutPoolsEverythingIsSystemMalloc) {
    alignas(8) static uint8_t small[512];
    const struct k_ram_region regions[2] = {
        {(uintptr_t)small, (uintptr_t)small + sizeof(small)}, // below 1024: skipped
        {0, 0},
    };
    port_heap_init_regions(regions, 2);
    EXPECT_EQ(port_heap_pool_count(), 0u);
    // With no pool to measure, the call reports a fixed 65536.
    EXPECT_EQ(port_heap_get_largest_free_size(), 65536u);
    void *p = port_malloc(1000, false);
    ASSERT_NE(p, nullptr);
    p = port_realloc(p, 5000, false);
    ASSERT_NE(p, nullptr);
    port_free(p);
    EXPECT_EQ(port_heap_tlsf_used(), 0u);
}

// ---- Interrupt masking ----------------------------------------------------------------------

std::atomic<int> expiries;

void count_expiry(struct k_timer *) {
    EXPECT_TRUE(k_is_in_isr());
    expiries++;
}

TEST(Interrupts, NestingAndExclusionOfInterruptContexts) {
    struct k_timer timer;
    k_timer_init(&timer, count_expiry, nullptr);
    // 10 kernel ticks are 1 ms, for the first expiry and for the period.
    k_timer_start(&timer, K_TICKS(10), K_TICKS(10));
    auto wait_for_expiries = [](int n) {
        auto start = clk::now();
        while (expiries.load() < n && ms_since(start) < 10000) {
            usleep(1000);
        }
        return expiries.load() >= n;
    };
    ASSERT_TRUE(wait_for_expiries(2));

    common_hal_mcu_disable_interrupts();
    common_hal_mcu_disable_interrupts();
    EXPECT_EQ(common_hal_mcu_interrupt_nesting(), 2u);
    common_hal_mcu_enable_interrupts();
    // Still masked after the inner enable: the timer's expiry cannot run.
    int seen = expiries.load();
    usleep(50 * 1000);
    EXPECT_EQ(expiries.load(), seen);
    common_hal_mcu_enable_interrupts();
    EXPECT_EQ(common_hal_mcu_interrupt_nesting(), 0u);
    EXPECT_TRUE(wait_for_expiries(seen + 2));
    // The timer lives on this stack frame and must be stopped before the function returns.
    k_timer_stop(&timer);
}

TEST(InterruptsDeathTest, UnbalancedEnableResetsIntoSafeMode) {
    // This style starts the test binary afresh for the child instead of only forking, which
    // matters once other threads may exist in the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a matching disable the board resets (into safe mode).
    EXPECT_EXIT(common_hal_mcu_enable_interrupts(), ::testing::ExitedWithCode(0), "reboot");
}

} // namespace
