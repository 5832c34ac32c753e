// A fresh interpreter per test for the runtime's unit tests: the Python stack, a heap area
// and the interpreter state, as a run of the board sets them up.
#pragma once

#include <gtest/gtest.h>

#include "py/gc.h"
#include "py/runtime.h"

class VmTest : public ::testing::Test {
protected:
    void SetUp() override {
        ov_stack_ctrl_init();
        ov_pystack_init(pystack_, (byte *)pystack_ + sizeof(pystack_));
        gc_init(heap_, (byte *)heap_ + sizeof(heap_));
        ov_init();
    }
    void TearDown() override {
        ov_deinit();
        gc_deinit();
    }

private:
    alignas(16) static inline size_t heap_[(128 << 10) / sizeof(size_t)];
    alignas(8) static inline size_t pystack_[2048 / sizeof(size_t)];
};
