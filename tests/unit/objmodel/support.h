// Test support for the object model: a fresh heap and interpreter state per test, print
// capture, and minimal stand-ins for the types the core tests touch.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "py/gc.h"
#include "py/nlr.h"
#include "py/obj.h"
#include "py/objexcept.h"
#include "py/ovprint.h"
#include "py/ovstate.h"
#include "py/stackctrl.h"

// A heap of `heap_bytes` from the outer heap, the constant qstr pools, static exceptions reset.
class CoreTest : public ::testing::Test {
protected:
    explicit CoreTest(size_t heap_bytes = 64 * 1024) : heap_bytes_(heap_bytes) {}
    void SetUp() override;
    void TearDown() override;
    size_t heap_bytes_;
    void *heap_ = nullptr;
};

// Collects everything printed through it.
struct Capture {
    std::string text;
    ov_print_t print;
    Capture();
};

// Text of o printed with kind.
std::string print_to_string(ov_obj_t o, ov_print_kind_t kind);

// Runs fn under a handler; returns the exception raised (OV_OBJ_NULL when none).
template <typename F>
ov_obj_t catch_exception(F fn) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        fn();
        nlr_pop();
        return OV_OBJ_NULL;
    }
    return OV_OBJ_FROM_PTR(nlr.ret_val);
}

// A heap str object with the given text (the stand-in str type prints it).
ov_obj_t test_str(const char *text);

// A collection from the state's roots alone (no native stack): exact, so tests can check
// precisely what is freed.
void collect_roots_only();

// A collection after wiping the dead stack below the caller, so that stale copies of
// pointers left there by earlier calls cannot keep blocks alive (the scan is conservative).
// (A macro, so that both calls are made from the caller's own frame.)
void scrub_stack();
#define collect() (scrub_stack(), gc_collect())

// Allocations of the heap's blocks in use.
size_t heap_used_bytes();
