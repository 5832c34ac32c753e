// Containers through the C interface: JSON printing with the caller's separators, and the
// dictionary and list helpers other modules build on.
#include "py/objlist.h"
#include "py/objstr.h"
#include "tests/unit/types/types_fixture.h"

// Calls the container helpers directly from C++ and judges them by printed text, object equality
// and the exceptions they raise. json_text gathers JSON output in a string using separators the
// test picks, while obj_text gives the ordinary printed form. The dictionary and list tests each
// change one container step by step, so later checks depend on the earlier changes.
class ContainersTest : public TypesTest {};

static std::string json_text(ov_obj_t o, const char *item_sep, const char *key_sep) {
    std::string out;
    ov_print_ext_t print = {{&out, types_print_to_string}, item_sep, key_sep};
    // Only the base is passed, yet the separators sit in the structure around it. JSON printing
    // therefore needs a base that lies inside an ov_print_ext_t.
    ov_obj_print_helper(&print.base, o, PRINT_JSON);
    return out;
}

TEST_F(ContainersTest, JsonPrintingUsesTheCallersSeparators) {
    ov_obj_t items[3] = {OV_OBJ_NEW_SMALL_INT(1), ov_obj_new_str("a\"\\\n\x01", 5), ov_const_none};
    ov_obj_t list = ov_obj_new_list(3, items);
    EXPECT_EQ(json_text(list, ",", ":"), "[1,\"a\\\"\\\\\\n\\u0001\",null]");
    EXPECT_EQ(json_text(list, ", ", ": "), "[1, \"a\\\"\\\\\\n\\u0001\", null]");
    ov_obj_t d = ov_obj_new_dict(0);
    ov_obj_dict_store(d, OV_OBJ_NEW_SMALL_INT(5), list);
    // Keys that are not strings are quoted; nested containers get the same separators.
    EXPECT_EQ(json_text(d, ";", "="), "{\"5\"=[1;\"a\\\"\\\\\\n\\u0001\";null]}");
    EXPECT_EQ(obj_text(d), "{5: [1, 'a\"\\\\\\n\\x01', None]}");
}

TEST_F(ContainersTest, DictionaryHelpers) {
    // Room for 2 is asked for and 40 entries go in, so the table has to grow on the way.
    ov_obj_t d = ov_obj_new_dict(2);
    for (int i = 0; i < 40; i++) {
        ov_obj_dict_store(d, OV_OBJ_NEW_SMALL_INT(i), OV_OBJ_NEW_SMALL_INT(i * i));
    }
    EXPECT_EQ(ov_obj_dict_len(d), 40u);
    EXPECT_EQ(ov_obj_dict_get(d, OV_OBJ_NEW_SMALL_INT(7)), OV_OBJ_NEW_SMALL_INT(49));
    ov_obj_dict_delete(d, OV_OBJ_NEW_SMALL_INT(7));
    EXPECT_EQ(raised_by([&] { ov_obj_dict_get(d, OV_OBJ_NEW_SMALL_INT(7)); }), "KeyError: 7");
    EXPECT_EQ(raised_by([&] { ov_obj_dict_delete(d, OV_OBJ_NEW_SMALL_INT(7)); }), "KeyError: 7");
    ov_obj_t c = ov_obj_dict_copy(d);
    EXPECT_TRUE(ov_obj_equal(c, d));
    // If the copy shared its table with d, this store would change both and they would still be
    // equal.
    ov_obj_dict_store(c, OV_OBJ_NEW_SMALL_INT(7), ov_const_none);
    EXPECT_FALSE(ov_obj_equal(c, d));
    EXPECT_TRUE(ov_obj_is_dict_or_ordereddict(c));
    // A read-only dictionary refuses every change.
    EXPECT_EQ(raised_by([&] { ov_obj_dict_store(OV_OBJ_FROM_PTR(&ov_const_empty_dict_obj), ov_const_none, ov_const_none); }),
        "TypeError: ");
}

TEST_F(ContainersTest, ListHelpers) {
    ov_obj_t l = ov_obj_new_list(0, nullptr);
    for (int i = 0; i < 100; i++) {
        ov_obj_list_append(l, OV_OBJ_NEW_SMALL_INT(99 - i));
    }
    size_t n;
    ov_obj_t *items;
    ov_obj_list_get(l, &n, &items);
    // The second argument points at the last item, not past it. Sorting works on the list's own
    // storage, which is why the shortened list prints as 0, 1, 2 afterwards.
    ov_quicksort(items, items + n - 1, OV_OBJ_NULL, ov_const_true);
    for (size_t i = 0; i < n; i++) {
        ASSERT_EQ(items[i], OV_OBJ_NEW_SMALL_INT(i));
    }
    ov_obj_list_set_len(l, 3);
    EXPECT_EQ(obj_text(l), "[0, 1, 2]");
    // Index -1 counts from the end and replaces the 2; index 3, one past the end, raises.
    ov_obj_list_store(l, OV_OBJ_NEW_SMALL_INT(-1), ov_const_true);
    EXPECT_EQ(obj_text(l), "[0, 1, True]");
    EXPECT_EQ(raised_by([&] { ov_obj_list_store(l, OV_OBJ_NEW_SMALL_INT(3), ov_const_none); }),
        "IndexError: index out of range");
    ov_obj_list_remove(l, OV_OBJ_NEW_SMALL_INT(1));
    EXPECT_EQ(obj_text(l), "[0, True]");
}
