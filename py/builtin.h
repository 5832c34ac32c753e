// The import machinery's view of the rest of the system: the filesystem's import-stat query
// (supplied by the filesystem layer) and the built-in module tables.
#ifndef OV_PY_BUILTIN_H
#define OV_PY_BUILTIN_H

#include "py/obj.h"

typedef enum {
    OV_IMPORT_STAT_NO_EXIST = 0,
    OV_IMPORT_STAT_DIR = 1,
    OV_IMPORT_STAT_FILE = 2,
} ov_import_stat_t;

// What is at path: supplied by the filesystem layer.
ov_import_stat_t ov_vfs_import_stat(const char *path);

// The built-in module tables (py/builtinmodules.cpp): the first is preferred over files, the
// extensible one is consulted only when no file of that name exists.
extern const ov_map_t ov_builtin_module_map;
extern const ov_map_t ov_builtin_extensible_module_map;
ov_obj_t ov_module_get_builtin(qstr module_name, bool extensible); // runs the module's __init__
ov_obj_t ov_module_find_builtin(qstr module_name, bool extensible); // just the table entry, or null

ov_obj_t ov_builtin___import___default(size_t n_args, const ov_obj_t *args);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin___import___obj);

// The code-execution and help built-ins (py/builtinevex.cpp, py/builtinhelp.cpp).
OV_DECLARE_CONST_FUN_OBJ_3(ov_builtin_compile_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_eval_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_exec_obj);
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_help_obj);

// Attribute load/store over a zero-terminated key list and a value array, for modules whose
// constant dictionary cannot hold a writable value; sys is the one that uses it.
void ov_module_generic_attr(qstr attr, ov_obj_t *dest, const uint16_t *keys, ov_obj_t *values);
void ov_module_sys_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest);

// A print sink over the sys.stderr stream, for the reports that the language sends there
// (warnings, traceback.print_exception): they go wherever the program's own stderr writes go.
extern const ov_print_t ov_sys_stderr_print;

extern const ov_obj_module_t ov_module_sys;
extern const ov_obj_module_t ov_module_errno;
extern const ov_obj_module_t ov_module___main__;
extern const ov_obj_module_t ov_module___future__;
extern const ov_obj_module_t ov_module_orvane;

#endif
