// Enumeration members: how they print, and the lookups by value and by member with the
// argument error a binding gives for a member of the wrong type.
#include <string>

#include "py/objdict.h"
#include "py/runtime.h"
#include "shared-bindings/util/enum.h"
#include "tests/unit/vm_fixture.h"

// Members point to their type, the type to its dictionary and the dictionary to the members.
// Declaring the types first breaks that circle, and extern gives these const objects the external
// linkage that their definitions below need to match.
extern const ov_obj_type_t test_enum_type;
extern const ov_obj_type_t other_enum_type;
static const kl_enum_obj_t member_read = KL_ENUM_MEMBER(test_enum_type, 1, OV_QSTR_read);
static const kl_enum_obj_t member_write = KL_ENUM_MEMBER(test_enum_type, 2, OV_QSTR_write);
static const kl_enum_obj_t member_again = KL_ENUM_MEMBER(test_enum_type, 2, OV_QSTR_close); // same value, later
// Shares value and name with member_read, so only the type can tell them apart.
static const kl_enum_obj_t other_member = KL_ENUM_MEMBER(other_enum_type, 1, OV_QSTR_read);
// Order matters: a lookup by value scans from the top, and write and close both hold 2.
static const ov_rom_map_elem_t test_enum_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_range)}, // not a member: skipped
    {OV_ROM_QSTR(OV_QSTR_read), OV_ROM_PTR(&member_read)},
    {OV_ROM_QSTR(OV_QSTR_write), OV_ROM_PTR(&member_write)},
    {OV_ROM_QSTR(OV_QSTR_close), OV_ROM_PTR(&member_again)},
};
static OV_DEFINE_CONST_DICT(test_enum_locals, test_enum_table);
KL_DEFINE_ENUM_TYPE(test_enum_type, OV_QSTR_range, OV_QSTR_microcontroller, &test_enum_locals);
static const ov_rom_map_elem_t other_enum_table[] = {
    {OV_ROM_QSTR(OV_QSTR_read), OV_ROM_PTR(&other_member)},
};
static OV_DEFINE_CONST_DICT(other_enum_locals, other_enum_table);
KL_DEFINE_ENUM_TYPE(other_enum_type, OV_QSTR_slice, OV_QSTR_supervisor, &other_enum_locals);

namespace {

// Takes the length from the caller, so a piece of text need not be terminated.
void append_text(void *data, const char *str, size_t len) {
    ((std::string *)data)->append(str, len);
}

std::string text_of(ov_obj_t o, ov_print_kind_t kind) {
    std::string out;
    ov_print_t print = {&out, append_text};
    ov_obj_print_helper(&print, o, kind);
    return out;
}

class EnumTest : public VmTest {};

TEST_F(EnumTest, PrintsModuleTypeAndMember) {
    EXPECT_EQ(text_of(OV_OBJ_FROM_PTR(&member_write), PRINT_REPR), "microcontroller.range.write");
    EXPECT_EQ(text_of(OV_OBJ_FROM_PTR(&other_member), PRINT_STR), "supervisor.slice.read");
}

// A value no member has gives None and does not raise.
TEST_F(EnumTest, FindTakesTheFirstMemberWithTheValue) {
    EXPECT_EQ(kl_enum_find(&test_enum_type, 1), OV_OBJ_FROM_PTR(&member_read));
    EXPECT_EQ(kl_enum_find(&test_enum_type, 2), OV_OBJ_FROM_PTR(&member_write));
    EXPECT_EQ(kl_enum_find(&test_enum_type, 7), ov_const_none);
}

TEST_F(EnumTest, ValueChecksTheMembersType) {
    // Reads the value from the member passed in, so the later duplicate is as good as the first.
    EXPECT_EQ(kl_enum_value(&test_enum_type, OV_OBJ_FROM_PTR(&member_again), OV_QSTR_value), 2);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kl_enum_value(&test_enum_type, OV_OBJ_FROM_PTR(&other_member), OV_QSTR_value);
        // Must come before FAIL, which returns from the test and would leave the frame registered
        // after its stack space is gone.
        nlr_pop();
        FAIL() << "a member of another enumeration was accepted";
    } else {
        ov_obj_t exc = (ov_obj_t)nlr.ret_val;
        // Accepts subclasses of TypeError; the exact text is checked next.
        EXPECT_TRUE(ov_obj_is_subclass_fast(OV_OBJ_FROM_PTR(ov_obj_get_type(exc)), OV_OBJ_FROM_PTR(&ov_type_TypeError)));
        // Built from the argument name, the expected type's name and the name of the type actually
        // passed.
        EXPECT_EQ(text_of(exc, PRINT_STR), "value must be of type range, not slice");
    }
}

} // namespace
