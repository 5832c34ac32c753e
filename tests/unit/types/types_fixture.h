// A fresh interpreter per test for the value-type tests, and a helper that runs a callable
// and reports the exception it raised as "Type: message" (empty when it returned).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "py/gc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

class TypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ov_stack_ctrl_init();
        gc_init(heap_, (char *)heap_ + sizeof(heap_));
        ov_init();
    }
    void TearDown() override {
        ov_deinit();
        gc_deinit();
    }

private:
    alignas(16) static inline size_t heap_[(1 << 20) / sizeof(size_t)];
};

static inline void types_print_to_string(void *data, const char *str, size_t len) {
    ((std::string *)data)->append(str, len);
}

// repr() of an object, or str() with kind PRINT_STR.
static inline std::string obj_text(ov_obj_t o, ov_print_kind_t kind = PRINT_REPR) {
    std::string out;
    ov_print_t print = {&out, types_print_to_string};
    ov_obj_print_helper(&print, o, kind);
    return out;
}

static inline std::string raised_by(const std::function<void()> &f) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        f();
        nlr_pop();
        return "";
    }
    ov_obj_t exc = (ov_obj_t)nlr.ret_val;
    return std::string(qstr_str(ov_obj_get_type(exc)->name)) + ": " + obj_text(exc, PRINT_STR);
}
