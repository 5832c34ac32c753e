// Heap set-up shared by the integer unit tests: a fresh collected heap for every test.
#pragma once

#include <gtest/gtest.h>

#include "py/gc.h"
#include "py/stackctrl.h"

class IntHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // the test body runs in a sibling frame: let the stack top sit a little above ours
        ov_stack_ctrl_init_top((char *)__builtin_frame_address(0) + 4096);
        gc_init(heap_, heap_ + sizeof(heap_));
    }
    void TearDown() override { gc_deinit(); }

    alignas(16) static inline uint8_t heap_[8 << 20];
};
