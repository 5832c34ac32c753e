// Heap set-up shared by the integer unit tests: a fresh collected heap and interned-name
// pools for every test.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include "py/gc.h"
#include "py/qstr.h"
#include "py/stackctrl.h"

class IntHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The collector scans the native stack up to its top. The test body runs in a sibling
        // frame of this one, so take the end of the thread's whole stack, which is mapped.
        pthread_attr_t attr;
        void *stack;
        size_t stack_size;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstack(&attr, &stack, &stack_size);
        pthread_attr_destroy(&attr);
        ov_stack_set_top((char *)stack + stack_size);
        ov_stack_set_limit(256 * 1024);
        gc_init(heap_, heap_ + sizeof(heap_));
        qstr_init();
    }
    void TearDown() override { gc_deinit(); }

    alignas(16) static inline uint8_t heap_[8 << 20];
};
