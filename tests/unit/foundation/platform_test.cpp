// The stand-in's simulated devices and kernel objects: NOR flash rules on a real image file,
// queues, semaphores and mutexes with timeouts, slabs, events and timers.
#include <gtest/gtest.h>

#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <thread>
#include <unistd.h>

#include "platform/flash.h"
#include "platform/host/host.h"
#include "platform/os_errno.h"

namespace {

// Drives the host's flash and kernel calls and judges them by return codes and visible effects,
// using real threads and short real delays. The flash chip is one device for the whole process:
// host_flash_open() binds it to an image file, and nor() then finds it as the first listed device
// whose name starts with "nor", or gives null. The kernel cases set up their own objects, act on
// them from the test thread, and bring in a second thread where blocking or ownership matters.
// Helper threads are joined before the objects they use go away.
const struct flash_device *nor(void) {
    const struct flash_device *const *devs;
    size_t n = flash_device_list(&devs);
    for (size_t i = 0; i < n; i++) {
        if (strncmp(flash_device_name(devs[i]), "nor", 3) == 0) {
            return devs[i];
        }
    }
    return nullptr;
}

TEST(Flash, NorRulesOnTheImageFile) {
    // mkstemp() replaces the X's in place, so this must be a writable array; afterwards it holds
    // the real name that is opened, read and unlinked below.
    char path[] = "/tmp/kelvantir-flash-test-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(host_flash_open(path), 0);
    const struct flash_device *dev = nor();
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(flash_device_is_ready(dev));
    EXPECT_EQ(flash_get_parameters(dev)->erase_value, 0xff);
    struct flash_pages_info page;
    ASSERT_EQ(flash_get_page_info_by_idx(dev, 0, &page), 0);
    size_t size = flash_get_page_count(dev) * page.size;

    uint8_t buf[8];
    ASSERT_EQ(flash_read(dev, 0, buf, sizeof(buf)), 0);
    for (uint8_t b : buf) {
        EXPECT_EQ(b, 0xff); // a fresh image is erased flash
    }
    const uint8_t first[4] = {0x12, 0x34, 0xf0, 0xff};
    ASSERT_EQ(flash_write(dev, 100, first, 4), 0);
    // Programming over data only clears bits: the cells end up as old AND new.
    const uint8_t second[4] = {0xff, 0x30, 0x0f, 0x55};
    ASSERT_EQ(flash_write(dev, 100, second, 4), 0);
    ASSERT_EQ(flash_read(dev, 100, buf, 4), 0);
    // Cell by cell: 0x12 & 0xff = 0x12, 0x34 & 0x30 = 0x30, 0xf0 & 0x0f = 0x00, 0xff & 0x55 =
    // 0x55.
    EXPECT_EQ(buf[0], 0x12);
    EXPECT_EQ(buf[1], 0x30);
    EXPECT_EQ(buf[2], 0x00);
    EXPECT_EQ(buf[3], 0x55);

    // Erase works on whole pages only.
    EXPECT_EQ(flash_erase(dev, 100, page.size), -OS_EINVAL);
    // Here the start is aligned and the length is half a page; the call before has a full page's
    // length but starts at offset 100.
    EXPECT_EQ(flash_erase(dev, 0, page.size / 2), -OS_EINVAL);
    ASSERT_EQ(flash_erase(dev, 0, page.size), 0);
    ASSERT_EQ(flash_read(dev, 100, buf, 4), 0);
    EXPECT_EQ(buf[0], 0xff);

    // Nothing reaches past the end of the chip.
    EXPECT_EQ(flash_read(dev, (uint32_t)size - 4, buf, 8), -OS_EINVAL);
    EXPECT_EQ(flash_write(dev, (uint32_t)size, buf, 1), -OS_EINVAL);
    // In 32 bits 0xfffffffc + 8 wraps to 4, so a bounds check on that sum would let this read
    // through.
    EXPECT_EQ(flash_read(dev, 0xfffffffc, buf, 8), -OS_EINVAL);
    EXPECT_EQ(flash_read(dev, (uint32_t)size - 4, buf, 4), 0);

    // What was programmed is in the file itself, at the same offset.
    const uint8_t mark[3] = {'F', 'A', 'T'};
    // Page 0 was erased above, so the letters are stored unchanged. The sync must come before the
    // file is read through a separate handle.
    ASSERT_EQ(flash_write(dev, 3, mark, 3), 0);
    host_flash_sync();
    FILE *f = fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    char got[6] = {0};
    ASSERT_EQ(fread(got, 1, 6, f), 6u);
    fseek(f, 0, SEEK_END);
    EXPECT_EQ((size_t)ftell(f), size);
    fclose(f);
    EXPECT_EQ(memcmp(got + 3, "FAT", 3), 0);
    unlink(path);
}

TEST(Flash, AreasStayInsideThemselves) {
    const struct flash_area *fa;
    ASSERT_EQ(flash_area_open(0, &fa), 0);
    EXPECT_EQ(flash_area_open(77, &fa) == 0, false);
    // Opened again so that the checks below don't depend on what the failed open left in fa.
    ASSERT_EQ(flash_area_open(0, &fa), 0);
    uint8_t b;
    EXPECT_EQ(flash_area_read(fa, (uint32_t)fa->fa_size, &b, 1), -OS_EINVAL);
    EXPECT_EQ(flash_area_read(fa, (uint32_t)fa->fa_size - 1, &b, 1), 0);
    // Goes in as the capacity of the array and comes out as the number of entries filled. Area 0
    // has more than two sectors, so the call reports -OS_ENOMEM yet still delivers the first two.
    uint32_t count = 2;
    struct flash_sector sectors[2];
    EXPECT_EQ(flash_area_get_sectors(0, &count, sectors), -OS_ENOMEM);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(sectors[1].fs_off, sectors[0].fs_size);
}

TEST(Kernel, QueuesAndSemaphoresWithTimeouts) {
    char storage[3 * 4];
    struct k_msgq q;
    k_msgq_init(&q, storage, 4, 3);
    uint32_t v = 0;
    for (uint32_t i = 1; i <= 3; i++) {
        EXPECT_EQ(k_msgq_put(&q, &i, K_NO_WAIT), 0);
    }
    // A full queue answers in two ways: -OS_ENOMSG at once without a wait, -OS_EAGAIN after a
    // timeout. Neither stores the message, so the count stays 3.
    EXPECT_EQ(k_msgq_put(&q, &v, K_NO_WAIT), -OS_ENOMSG);
    EXPECT_EQ(k_msgq_put(&q, &v, K_MSEC(20)), -OS_EAGAIN);
    EXPECT_EQ(k_msgq_num_used_get(&q), 3u);
    EXPECT_EQ(k_msgq_get(&q, &v, K_NO_WAIT), 0);
    EXPECT_EQ(v, 1u); // first in, first out, across the ring's end
    uint32_t four = 4;
    EXPECT_EQ(k_msgq_put(&q, &four, K_NO_WAIT), 0);
    for (uint32_t want : {2u, 3u, 4u}) {
        EXPECT_EQ(k_msgq_get(&q, &v, K_NO_WAIT), 0);
        EXPECT_EQ(v, want);
    }
    EXPECT_EQ(k_msgq_get(&q, &v, K_NO_WAIT), -OS_ENOMSG);
    // A blocked reader gets what another thread puts.
    std::thread producer([&] {
        // The delay gives the reader time to block first. If the put wins the race the result is
        // the same, so timing cannot fail the test.
        usleep(20 * 1000);
        uint32_t x = 99;
        k_msgq_put(&q, &x, K_FOREVER);
    });
    EXPECT_EQ(k_msgq_get(&q, &v, K_FOREVER), 0);
    EXPECT_EQ(v, 99u);
    producer.join();
    k_msgq_put(&q, &v, K_NO_WAIT);
    k_msgq_purge(&q);
    EXPECT_EQ(k_msgq_num_used_get(&q), 0u);

    struct k_sem sem;
    ASSERT_EQ(k_sem_init(&sem, 0, 2), 0);
    EXPECT_EQ(k_sem_take(&sem, K_NO_WAIT), -OS_EBUSY);
    EXPECT_EQ(k_sem_take(&sem, K_MSEC(10)), -OS_EAGAIN);
    k_sem_give(&sem);
    k_sem_give(&sem);
    k_sem_give(&sem); // capped at the limit
    EXPECT_EQ(k_sem_count_get(&sem), 2u);
    EXPECT_EQ(k_sem_take(&sem, K_NO_WAIT), 0);
}

TEST(Kernel, MutexSlabEventPollSignal) {
    struct k_mutex m;
    k_mutex_init(&m);
    EXPECT_EQ(k_mutex_lock(&m, K_FOREVER), 0);
    EXPECT_EQ(k_mutex_lock(&m, K_NO_WAIT), 0); // the owner may nest
    // Starts at a value that is not the expected code, so a thread that never stored its result
    // would show. The try needs its own thread because the owner's lock would simply nest.
    int other = 1;
    std::thread t([&] { other = k_mutex_lock(&m, K_NO_WAIT); });
    t.join();
    EXPECT_EQ(other, -OS_EBUSY);
    EXPECT_EQ(k_mutex_unlock(&m), 0);
    EXPECT_EQ(k_mutex_unlock(&m), 0);
    // Two locks took two unlocks; the mutex now has no owner, so a third is refused.
    EXPECT_EQ(k_mutex_unlock(&m), -OS_EINVAL);

    alignas(4) static char blocks[4][16];
    struct k_mem_slab slab;
    ASSERT_EQ(k_mem_slab_init(&slab, blocks, 16, 4), 0);
    void *got[5];
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(k_mem_slab_alloc(&slab, &got[i], K_NO_WAIT), 0);
    }
    EXPECT_EQ(k_mem_slab_alloc(&slab, &got[4], K_NO_WAIT), -OS_ENOMEM);
    // got[4] was never initialised, so null here shows that the failed allocation wrote the
    // pointer itself.
    EXPECT_EQ(got[4], nullptr);
    k_mem_slab_free(&slab, got[2]);
    EXPECT_EQ(k_mem_slab_alloc(&slab, &got[4], K_NO_WAIT), 0);
    EXPECT_EQ(got[4], got[2]);

    struct k_event ev;
    k_event_init(&ev);
    EXPECT_EQ(k_event_wait(&ev, 1, false, K_MSEC(5)), 0u);
    // Sets bits 0 and 1. The safe wait returns 3 & 1 = 1 and clears that bit, leaving 2 for the
    // last wait.
    k_event_post(&ev, 3);
    EXPECT_EQ(k_event_wait_safe(&ev, 1, false, K_NO_WAIT), 1u);
    EXPECT_EQ(k_event_wait(&ev, 1, false, K_NO_WAIT), 0u); // bit 0 taken, bit 1 kept
    EXPECT_EQ(k_event_wait(&ev, 2, false, K_NO_WAIT), 2u);

    struct k_poll_signal sig;
    k_poll_signal_init(&sig);
    std::thread raiser([&] {
        usleep(10 * 1000);
        k_poll_signal_raise(&sig, -5);
    });
    EXPECT_EQ(k_poll_signal_wait(&sig, K_FOREVER), 0);
    raiser.join();
    unsigned int signaled;
    int result;
    // The wait does not consume the signal: it still reads as raised here, with the result given
    // by the raiser.
    k_poll_signal_check(&sig, &signaled, &result);
    EXPECT_EQ(signaled, 1u);
    EXPECT_EQ(result, -5);
}

std::atomic<int> shots;

void one_shot(struct k_timer *) {
    shots++;
}

TEST(Kernel, OneShotTimerFiresOnceAndThreadsJoin) {
    struct k_timer timer;
    k_timer_init(&timer, one_shot, nullptr);
    // A zero period makes this a one-shot. The sleep is ten times the delay, long enough for a
    // wrongly repeated expiry to be counted.
    k_timer_start(&timer, K_MSEC(10), K_NO_WAIT);
    k_sleep(K_MSEC(100));
    EXPECT_EQ(shots.load(), 1);
    EXPECT_FALSE(k_timer_is_running(&timer));

    static struct k_thread thread;
    // Static so that the lambda can use it without a capture; only a captureless lambda converts
    // to the plain function pointer a thread entry needs.
    static std::atomic<int> ran;
    static int seven = 7;
    k_thread_stack_t *stack = k_thread_stack_alloc(2048, 0);
    k_tid_t tid = k_thread_create(&thread, stack, 2048, [](void *p, void *, void *) { ran = *(int *)p; }, &seven, nullptr,
        nullptr, 5, 0, K_NO_WAIT);
    ASSERT_NE(tid, nullptr);
    EXPECT_EQ(k_thread_priority_get(tid), 5);
    // The join must precede the free below, as the thread runs on that stack until it ends.
    EXPECT_EQ(k_thread_join(&thread, K_FOREVER), 0);
    EXPECT_EQ(ran.load(), 7);
    k_thread_stack_free(stack);
    int buf[4] = {0, 0, 0, 0};
    EXPECT_EQ(sys_csrand_get(buf, sizeof(buf)), 0);
    EXPECT_TRUE(buf[0] || buf[1] || buf[2] || buf[3]);
}

} // namespace
