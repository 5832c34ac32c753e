// help(): the welcome text, the list of built-in modules, and the members of an object.
#include "py/builtin.h"
#include "py/ovprint.h"
#include "py/runtime.h"

#ifndef OV_VERSION
// Prints help to standard output in a form picked by the argument. No argument gives the welcome
// text, the string "modules" gives one sorted listing of both built-in module tables, and anything
// else is described by its printed form, its type and its members. Members come from a module's
// globals or from the locals dictionary of the type.
#define OV_VERSION "0.1.0"
#endif

#define HELP_COLUMNS (4)
#define HELP_COLUMN_WIDTH (18)

static void add_table_names(ov_obj_t list, const ov_map_t *map) {
    // Walks used entries, not allocated ones: the constant tables are packed from the start,
    // unlike the maps print_map handles.
    for (size_t i = 0; i < map->used; i++) {
        if (map->table[i].value != OV_OBJ_NULL) { // null: not linked into this build
            ov_obj_list_append(list, map->table[i].key);
        }
    }
}

static void print_module_list(const ov_print_t *print) {
    ov_obj_t list = ov_obj_new_list(0, NULL);
    add_table_names(list, &ov_builtin_module_map);
    add_table_names(list, &ov_builtin_extensible_module_map);
    // Sorting after both tables are added merges them into one alphabetical list.
    ov_obj_list_sort(1, &list, NULL);
    size_t n;
    ov_obj_t *names;
    ov_obj_list_get(list, &n, &names);
    // Filled column by column.
    size_t rows = (n + HELP_COLUMNS - 1) / HELP_COLUMNS;
    // The row count is rounded up: 10 names give (10 + 3) / 4 = 3 rows. Row 0 shows indexes 0, 3,
    // 6 and 9; row 1 shows 1, 4 and 7, then stops because 10 is past the end.
    for (size_t r = 0; r < rows; r++) {
        for (size_t c = 0; c < HELP_COLUMNS; c++) {
            size_t idx = c * rows + r;
            if (idx >= n) {
                break;
            }
            size_t len;
            const char *name = ov_obj_str_get_data(names[idx], &len);
            // True when the next cell would be empty, as after index 7 in that example; width 0
            // then avoids trailing spaces.
            bool last_in_row = c + 1 == HELP_COLUMNS || (c + 1) * rows + r >= n;
            ov_print_strn(print, name, len, PF_FLAG_LEFT_ADJUST, ' ', last_in_row ? 0 : HELP_COLUMN_WIDTH);
        }
        ov_print_str(print, "\r\n");
    }
    ov_print_str(print, "Plus any modules on the filesystem\r\n");
}

static void print_map(const ov_print_t *print, ov_map_t *map) {
    for (size_t i = 0; i < map->alloc; i++) {
        // A map may have unfilled slots between entries, so every allocated slot is tested.
        if (ov_map_slot_is_filled(map, i)) {
            ov_print_str(print, "  ");
            ov_obj_print_helper(print, map->table[i].key, PRINT_STR);
            ov_print_str(print, " -- ");
            ov_obj_print_helper(print, map->table[i].value, PRINT_STR);
            ov_print_str(print, "\n");
        }
    }
}

static ov_obj_t builtin_help(size_t n_args, const ov_obj_t *args) {
    const ov_print_t *print = &ov_sys_stdout_print;
    if (n_args == 0) {
        ov_printf(print, "Welcome to Brenmoor Kelvantir %s!\r\n\r\n", OV_VERSION);
        ov_print_str(print, "Visit the project's web site for more information and the module reference.\r\n");
        ov_print_str(print, "To list built-in modules type `help(\"modules\")`.\r\n");
        return ov_const_none;
    }
    ov_obj_t obj = args[0];
    // Only this string is special; another string is described as a str object.
    if (ov_obj_is_str(obj) && ov_obj_str_get_qstr(obj) == OV_QSTR_modules) {
        print_module_list(print);
        return ov_const_none;
    }
    ov_print_str(print, "object ");
    ov_obj_print_helper(print, obj, PRINT_STR);
    ov_printf(print, " is of type %q\r\n", (qstr)ov_obj_get_type(obj)->name);
    if (ov_obj_is_type(obj, &ov_type_module)) {
        print_map(print, &ov_obj_module_get_globals(obj)->map);
        return ov_const_none;
    }
    // A type is described by its own members, not those of its metatype, so help(int) and help(5)
    // list the same names.
    const ov_obj_type_t *type = ov_obj_is_type(obj, &ov_type_type) ? (const ov_obj_type_t *)OV_OBJ_TO_PTR(obj)
                                                                   : ov_obj_get_type(obj);
    // Only this type's own dictionary is printed, so inherited members do not appear.
    if (OV_OBJ_TYPE_HAS_SLOT(type, locals_dict)) {
        print_map(print, &OV_OBJ_TYPE_GET_SLOT(type, locals_dict)->map);
    }
    return ov_const_none;
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_help_obj, 0, 1, builtin_help);
