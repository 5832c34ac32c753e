// Running out of memory at any allocation of a program (calls with keywords and star
// arguments, closures, bound methods, exception handling): every failure is an exception
// caught by the caller, and the same interpreter then runs the program to the right result.
#include <gtest/gtest.h>

#include <string>

#include "py/lexer.h"
#include "py/runtime.h"
#include "tests/unit/vm_fixture.h"

namespace {

const char program[] = R"(
def f(a, b=2, *rest, k=3, **kw):
    return a + b + len(rest) + k + len(kw)
def make(n):
    def add(x):
        return x + n
    return add
class C:
    def m(self, x):
        return x * 2
total = f(1) + f(1, 2, 3, 4, k=5, z=6) + f(*[1, 2], **{"k": 1, "q": 2})
total += make(10)(5) + C().m(4)
try:
    raise ValueError("x")
except ValueError as e:
    total += len(e.args)
for i in range(3):
    try:
        if i == 1:
            continue
        total += i
    finally:
        total += 100
result = total
)";

class OutOfMemoryTest : public VmTest {
protected:
    void TearDown() override {
        gc_fail_after(0);
        VmTest::TearDown();
    }

    // Runs the program in a fresh __main__ namespace; true when it completed.
    bool run() {
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            ov_obj_dict_t *globals = (ov_obj_dict_t *)OV_OBJ_TO_PTR(ov_obj_new_dict(4));
            globals_ = globals;
            ov_lexer_t *lex = ov_lexer_new_from_str_len(qstr_from_str("<oom>"), program, sizeof(program) - 1, 0);
            ov_parse_compile_execute(lex, OV_PARSE_FILE_INPUT, globals, globals);
            nlr_pop();
            return true;
        }
        EXPECT_TRUE(ov_obj_is_exception_instance((ov_obj_t)nlr.ret_val));
        return false;
    }

    ov_obj_t result() {
        ov_map_elem_t *e = ov_map_lookup(&globals_->map, OV_OBJ_NEW_QSTR(qstr_from_str("result")), OV_MAP_LOOKUP);
        return e ? e->value : OV_OBJ_NULL;
    }

    ov_obj_dict_t *globals_ = nullptr;

};

TEST_F(OutOfMemoryTest, EveryAllocationFailingOnceLeavesTheInterpreterUsable) {
    gc_fail_after(0);
    ASSERT_TRUE(run());
    ov_obj_t expected = result();
    ASSERT_TRUE(ov_obj_is_small_int(expected));
    size_t n_allocs = gc_fail_after(0);
    ASSERT_GT(n_allocs, 10u);

    size_t failed_runs = 0;
    for (size_t n = 1; n <= n_allocs; n++) {
        gc_fail_after(n);
        if (!run()) {
            failed_runs++;
        }
        gc_fail_after(0);
        ASSERT_TRUE(run()) << "after failing allocation " << n;
        ASSERT_EQ(result(), expected) << "after failing allocation " << n;
        // Everything the interrupted run left on the Python stack was released.
        ASSERT_EQ(ov_pystack_usage(), 0u) << "after failing allocation " << n;
    }
    EXPECT_GT(failed_runs, n_allocs / 2);
}

}  // namespace
