// input(): the prompt text, then one line through the console's line editor (so the arrow
// keys and history work as at the prompt).
#include "py/ovprint.h"
#include "py/runtime.h"
#include "shared/readline/readline.h"

static ov_obj_t builtin_input(size_t n_args, const ov_obj_t *args) {
    if (n_args == 1) {
        ov_obj_print_helper(&ov_plat_print, args[0], PRINT_STR);
    }
    vstr_t line;
    vstr_init(&line, 16);
    int ret = readline(&line, "");
    if (ret == CHAR_CTRL_C) {
        ov_raise_msg(&ov_type_KeyboardInterrupt, nullptr);
    }
    if (line.len == 0 && ret == CHAR_CTRL_D) {
        ov_raise_msg(&ov_type_EOFError, nullptr);
    }
    return ov_obj_new_str_from_vstr(&line);
}
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_input_obj);
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_input_obj, 0, 1, builtin_input);
