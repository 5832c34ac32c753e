// The import statements: a dotted name resolved component by component against the registry
// of loaded modules, the built-in tables and the directories of sys.path.
#include "py/builtin.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/persistentcode.h"
#include "py/runtime.h"

// The buffer in process_import_at_level has to hold a sys.path entry, a slash, the component name
// and the longest tail added to it, "/__init__.ovb", which is 13 characters.
#define IMPORT_PATH_MAX (96)

// ---- Finding a module on the filesystem ---------------------------------------------------

// path ends in ".py": the source if it exists, else the compiled file (path then ends in ".ovb").
static ov_import_stat_t stat_file_py_or_ovb(vstr_t *path) {
    if (ov_vfs_import_stat(vstr_null_terminated_str(path)) == OV_IMPORT_STAT_FILE) {
        return OV_IMPORT_STAT_FILE;
    }
    // Two bytes go, not three, so the dot stays: "lib/a.py" becomes "lib/a." and then "lib/a.ovb".
    // When neither file exists the path is left ending in ".ovb", so a caller that goes on using
    // it must cut it back to a length it saved.
    vstr_cut_tail_bytes(path, 2);
    vstr_add_str(path, "ovb");
    if (ov_vfs_import_stat(vstr_null_terminated_str(path)) == OV_IMPORT_STAT_FILE) {
        return OV_IMPORT_STAT_FILE;
    }
    return OV_IMPORT_STAT_NO_EXIST;
}

// path names a candidate without extension; on a file answer it is left naming the file.
static ov_import_stat_t stat_module(vstr_t *path) {
    size_t orig_len = vstr_len(path);
    if (ov_vfs_import_stat(vstr_null_terminated_str(path)) == OV_IMPORT_STAT_DIR) {
        vstr_add_str(path, "/__init__.py");
        ov_import_stat_t init = stat_file_py_or_ovb(path);
        // The tail is measured from orig_len because its length depends on which file was tried
        // last: "/__init__.py" adds 12 bytes, "/__init__.ovb" 13. A directory answer therefore
        // leaves the bare directory name, and process_import_at_level adds the file name again.
        vstr_cut_tail_bytes(path, vstr_len(path) - orig_len);
        if (init == OV_IMPORT_STAT_FILE) {
            return OV_IMPORT_STAT_DIR;
        }
        // A module file beside a directory without an initialisation file wins.
        vstr_add_str(path, ".py");
        if (stat_file_py_or_ovb(path) == OV_IMPORT_STAT_FILE) {
            return OV_IMPORT_STAT_FILE;
        }
        vstr_cut_tail_bytes(path, vstr_len(path) - orig_len);
        return OV_IMPORT_STAT_DIR;
    }
    vstr_add_str(path, ".py");
    return stat_file_py_or_ovb(path);
}

static bool path_is_compiled(const char *path, size_t len) {
    // The length test comes first so that memcmp does not read before the start of a path shorter
    // than the suffix.
    return len >= 4 && memcmp(path + len - 4, ".ovb", 4) == 0;
}

// A compiled module runs its body with the module's dictionary as globals and locals; the
// caller's pair comes back whether the body returns or raises.
static void do_load_compiled(ov_obj_t module_obj, qstr file_qstr) {
    ov_compiled_module_t cm;
    cm.context = (ov_module_context_t *)OV_OBJ_TO_PTR(module_obj);
    ov_raw_code_load_file(file_qstr, &cm);
    ov_obj_dict_t *globals = cm.context->module.globals;
    // Stored before the body runs, so that the module's own top-level code can read __file__.
    ov_obj_dict_store(OV_OBJ_FROM_PTR(globals), OV_OBJ_NEW_QSTR(OV_QSTR___file__), OV_OBJ_NEW_QSTR(file_qstr));
    ov_globals_locals_save_t node;
    ov_globals_locals_push(&node, globals, globals);
    ov_obj_t fun = ov_make_function_from_proto_fun(cm.rc, cm.context, nullptr);
    ov_call_function_0(fun);
    // True runs the callback on the normal path too, putting back the pair that
    // ov_globals_locals_push saved in node. The node lives in this frame, so it must be popped
    // before the return.
    nlr_pop_jump_callback(true);
}

static void do_load(ov_obj_t module_obj, vstr_t *path) {
    qstr file_qstr = qstr_from_strn(vstr_str(path), vstr_len(path));
    ov_obj_module_t *module = OV_OBJ_TO_PTR(module_obj);
    if (path_is_compiled(vstr_str(path), vstr_len(path))) {
        do_load_compiled(module_obj, file_qstr);
        return;
    }
    ov_lexer_t *lex = ov_lexer_new_from_file(file_qstr);
    ov_obj_dict_store(OV_OBJ_FROM_PTR(module->globals), OV_OBJ_NEW_QSTR(OV_QSTR___file__),
        OV_OBJ_NEW_QSTR(lex->source_name));
    ov_parse_compile_execute(lex, OV_PARSE_FILE_INPUT, module->globals, module->globals);
}

// ---- The registry clean-up ------------------------------------------------------------------

typedef struct _nlr_jump_callback_node_unregister_module_t {
    // The clean-up casts the pointer it is given straight to this struct, so callback has to stay
    // the first member.
    nlr_jump_callback_node_t callback;
    qstr name;
} nlr_jump_callback_node_unregister_module_t;

static void unregister_module_from_nlr_jump_callback(void *ctx) {
    nlr_jump_callback_node_unregister_module_t *node = (nlr_jump_callback_node_unregister_module_t *)ctx;
    // The module's body may already have dropped its own registry entry; a key that is not found
    // is then ignored.
    ov_map_lookup(&OV_STATE_VM(ov_loaded_modules_dict).map, OV_OBJ_NEW_QSTR(node->name),
        OV_MAP_LOOKUP_REMOVE_IF_FOUND);
}

// ---- One component of a dotted name ---------------------------------------------------------

OV_NORETURN static void raise_no_module(qstr full_name) {
    ov_raise_msg_varg(&ov_type_ImportError, OV_ERROR_TEXT("no module named '%q'"), full_name);
}

static ov_obj_t sys_path_get(size_t *len, ov_obj_t **items) {
    ov_obj_t path = OV_STATE_VM(sys_mutable)[OV_SYS_MUTABLE_PATH];
    if (path == OV_OBJ_NULL) {
        // After `del sys.path` nothing but the built-ins can be found.
        *len = 0;
        *items = NULL;
        return path;
    }
    ov_obj_get_array(path, len, items);
    return path;
}

// Resolves one component, full_name being the dotted name up to it. A top-level name is tried in
// the registry, the fixed built-ins, the sys.path directories and last the replaceable built-ins;
// a deeper one in the registry, the parent's constant dictionary and the parent's __path__. The
// answer is a module; failure raises ImportError.
static ov_obj_t process_import_at_level(qstr full_name, qstr level_name, ov_obj_t outer_module) {
    size_t path_num;
    ov_obj_t *path_items;
    sys_path_get(&path_num, &path_items);

    // An empty sys.path forces the built-ins: the registry is bypassed too.
    if (path_num != 0) {
        ov_map_elem_t *elem =
            ov_map_lookup(&OV_STATE_VM(ov_loaded_modules_dict).map, OV_OBJ_NEW_QSTR(full_name), OV_MAP_LOOKUP);
        if (elem != NULL) {
            return elem->value;
        }
    }

    VSTR_FIXED(path, IMPORT_PATH_MAX);
    ov_import_stat_t stat = OV_IMPORT_STAT_NO_EXIST;
    if (outer_module == OV_OBJ_NULL) {
        ov_obj_t module_obj = ov_module_get_builtin(level_name, false);
        if (module_obj != OV_OBJ_NULL) {
            return module_obj;
        }
        // The first directory with an answer ends the search, so earlier entries win. An entry
        // "/lib" and the name "foo" give "/lib/foo"; an empty entry adds no slash and gives "foo".
        // With no entries the loop is skipped and stat stays at "no exist".
        for (size_t i = 0; i < path_num && stat == OV_IMPORT_STAT_NO_EXIST; i++) {
            vstr_reset(&path);
            if (!ov_obj_is_str(path_items[i])) {
                continue;  // only strings name directories
            }
            size_t p_len;
            const char *p = ov_obj_str_get_data(path_items[i], &p_len);
            if (p_len > 0) {
                vstr_add_strn(&path, p, p_len);
                vstr_add_char(&path, '/');
            }
            vstr_add_str(&path, qstr_str(level_name));
            stat = stat_module(&path);
        }
        if (stat == OV_IMPORT_STAT_NO_EXIST) {
            module_obj = ov_module_get_builtin(level_name, true);
            if (module_obj != OV_OBJ_NULL) {
                return module_obj;
            }
            raise_no_module(full_name);
        }
    } else {
        // Built-in subpackages are entries of their parent's constant dictionary.
        if (ov_obj_is_type(outer_module, &ov_type_module)) {
            ov_obj_dict_t *globals = ((ov_obj_module_t *)OV_OBJ_TO_PTR(outer_module))->globals;
            if (globals->map.is_fixed) {
                ov_map_elem_t *elem = ov_map_lookup(&globals->map, OV_OBJ_NEW_QSTR(level_name), OV_MAP_LOOKUP);
                if (elem != NULL && ov_obj_is_type(elem->value, &ov_type_module)) {
                    return elem->value;
                }
            }
        }
        ov_obj_t dest[2];
        // A string __path__ is what marks the parent as a package. A module loaded from a single
        // file never gets one here, so importing a child of it ends in ImportError.
        ov_load_method_maybe(outer_module, OV_QSTR___path__, dest);
        if (dest[0] == OV_OBJ_NULL || !ov_obj_is_str(dest[0])) {
            raise_no_module(full_name);
        }
        size_t p_len;
        const char *p = ov_obj_str_get_data(dest[0], &p_len);
        vstr_add_strn(&path, p, p_len);
        vstr_add_char(&path, '/');
        vstr_add_str(&path, qstr_str(level_name));
        stat = stat_module(&path);
        if (stat == OV_IMPORT_STAT_NO_EXIST) {
            raise_no_module(full_name);
        }
    }

    // Registered at once, so that an import cycle sees the partly run module; removed again
    // if loading fails.
    ov_obj_t module_obj = ov_obj_new_module(full_name);
    nlr_jump_callback_node_unregister_module_t node;
    node.name = full_name;
    nlr_push_jump_callback(&node.callback, unregister_module_from_nlr_jump_callback);

    if (stat == OV_IMPORT_STAT_DIR) {
        ov_store_attr(module_obj, OV_QSTR___path__, ov_obj_new_str(vstr_str(&path), vstr_len(&path)));
        size_t dir_len = vstr_len(&path);
        // stat_module cut this tail off again, so the file is looked up a second time, which also
        // settles whether it is the source or the compiled one. Without either the package stays
        // an empty module that has just a __path__.
        vstr_add_str(&path, "/__init__.py");
        if (stat_file_py_or_ovb(&path) == OV_IMPORT_STAT_FILE) {
            do_load(module_obj, &path);
        }
        vstr_cut_tail_bytes(&path, vstr_len(&path) - dir_len);
    } else {
        do_load(module_obj, &path);
    }

    // Loading leaves the parser's and compiler's garbage behind.
    gc_collect();

    // The parent gets the attribute once the child has loaded, so a failed import leaves no
    // half-built submodule on it.
    if (outer_module != OV_OBJ_NULL) {
        ov_store_attr(outer_module, level_name, module_obj);
    }
    // False drops the clean-up without running it: the module stays registered.
    nlr_pop_jump_callback(false);
    return module_obj;
}

// ---- __import__ -------------------------------------------------------------------------------

ov_obj_t ov_builtin___import___default(size_t n_args, const ov_obj_t *args) {
    ov_obj_t fromlist = n_args >= 4 ? args[3] : ov_const_none;
    ov_int_t level = n_args >= 5 ? ov_obj_get_int(args[4]) : 0;
    if (level < 0) {
        ov_raise_ValueError(NULL);
    }
    size_t mod_len;
    const char *mod_str = ov_obj_str_get_data(args[0], &mod_len);

    if (level != 0) {
        ov_obj_t globals_obj = n_args >= 2 && args[1] != ov_const_none ? args[1] : OV_OBJ_FROM_PTR(ov_globals_get());
        if (!ov_obj_is_dict_or_ordereddict(globals_obj)) {
            ov_raise_TypeError(NULL);
        }
        ov_map_elem_t *name_elem =
            ov_map_lookup(ov_obj_dict_get_map(globals_obj), OV_OBJ_NEW_QSTR(OV_QSTR___name__), OV_MAP_LOOKUP);
        if (name_elem == NULL) {
            nlr_raise(ov_obj_new_exception_arg1(&ov_type_KeyError, OV_OBJ_NEW_QSTR(OV_QSTR___name__)));
        }
        ov_obj_t current = name_elem->value;
        if (!ov_obj_is_str(current)) {
            ov_raise_TypeError(NULL);
        }
        bool is_package = ov_map_lookup(ov_obj_dict_get_map(globals_obj), OV_OBJ_NEW_QSTR(OV_QSTR___path__),
                              OV_MAP_LOOKUP) != NULL;
        size_t current_len;
        const char *current_str = ov_obj_str_get_data(current, &current_len);
        if (is_package) {
            level--;  // the search starts inside the package
        }
        const char *p = current_str + current_len;
        // Walks back from the end, one dot for each level. In module "a.b.c", level 2 stops at the
        // dot after "a", so importing "x" gives "a.x"; if "a.b.c" is a package the level was
        // lowered to 1 and the result is "a.b.x". Reaching the start means the import climbs out
        // of the top package.
        while (level > 0 && p > current_str) {
            if (*--p == '.') {
                level--;
            }
        }
        if (p == current_str) {
            ov_raise_msg(&ov_type_ImportError, OV_ERROR_TEXT("can't perform relative import"));
        }
        size_t base_len = p - current_str;
        // With an empty module name, as in `from . import x`, the base stands alone and no dot is
        // added.
        size_t new_len = base_len + (mod_len > 0 ? 1 + mod_len : 0);
        char *buf = (char *)ov_pystack_alloc(new_len);
        memcpy(buf, current_str, base_len);
        if (mod_len > 0) {
            buf[base_len] = '.';
            memcpy(buf + base_len + 1, mod_str, mod_len);
        }
        qstr new_name = qstr_from_strn(buf, new_len);
        ov_pystack_free(buf);
        mod_str = qstr_str(new_name);
        mod_len = new_len;
    }

    if (mod_len == 0) {
        ov_raise_ValueError(NULL);
    }

    ov_obj_t top_module = OV_OBJ_NULL;
    ov_obj_t outer_module = OV_OBJ_NULL;
    size_t component_start = 0;
    // For "a.b.c" the calls get the full names "a", "a.b" and "a.b.c" with the level names "a",
    // "b" and "c", and each result is the parent of the next.
    for (size_t i = 1; i <= mod_len; i++) {
        if (i == mod_len || mod_str[i] == '.') {
            qstr full_name = qstr_from_strn(mod_str, i);
            qstr level_name = qstr_from_strn(mod_str + component_start, i - component_start);
            outer_module = process_import_at_level(full_name, level_name, outer_module);
            if (top_module == OV_OBJ_NULL) {
                top_module = outer_module;
            }
            component_start = i + 1;
        }
    }
    // `import a.b` binds a, so it gets the top module; `from a.b import c` needs b, the last one.
    return fromlist == ov_const_none ? top_module : outer_module;
}
OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin___import___obj, 1, 5, ov_builtin___import___default);

// ---- The three import opcodes ---------------------------------------------------------------

ov_obj_t ov_import_name(qstr name, ov_obj_t fromlist, ov_obj_t level) {
    ov_obj_t args[5] = {OV_OBJ_NEW_QSTR(name), OV_OBJ_FROM_PTR(ov_globals_get()), ov_const_none, fromlist, level};
    ov_obj_dict_t *override = OV_STATE_VM(ov_module_builtins_override_dict);
    if (override != NULL) {
        ov_map_elem_t *elem = ov_map_lookup(&override->map, OV_OBJ_NEW_QSTR(OV_QSTR___import__), OV_MAP_LOOKUP);
        if (elem != NULL) {
            // A replaced __import__ gets the same five arguments as the default, and its result is
            // returned unchecked.
            return ov_call_function_n_kw(elem->value, 5, 0, args);
        }
    }
    return ov_builtin___import___default(5, args);
}

ov_obj_t ov_import_from(ov_obj_t module, qstr name) {
    ov_obj_t dest[2];
    ov_load_method_maybe(module, name, dest);
    // A second word means the lookup gave a function and its self; they are joined so that one
    // object can be bound to the name.
    if (dest[1] != OV_OBJ_NULL) {
        return ov_obj_new_bound_meth(dest[0], dest[1]);
    }
    if (dest[0] != OV_OBJ_NULL) {
        return dest[0];
    }
    // A package whose submodule is not an attribute yet: import it absolutely.
    ov_obj_t dest_path[2];
    ov_load_method_maybe(module, OV_QSTR___path__, dest_path);
    ov_obj_t dest_name[2];
    ov_load_method_maybe(module, OV_QSTR___name__, dest_name);
    if (dest_path[0] == OV_OBJ_NULL || dest_name[0] == OV_OBJ_NULL || !ov_obj_is_str(dest_name[0])) {
        ov_raise_msg_varg(&ov_type_ImportError, OV_ERROR_TEXT("can't import name %q"), name);
    }
    size_t pkg_len;
    const char *pkg = ov_obj_str_get_data(dest_name[0], &pkg_len);
    size_t name_len = qstr_len(name);
    size_t len = pkg_len + 1 + name_len;
    char *buf = (char *)ov_pystack_alloc(len);
    memcpy(buf, pkg, pkg_len);
    buf[pkg_len] = '.';
    memcpy(buf + pkg_len + 1, qstr_str(name), name_len);
    qstr dotted = qstr_from_strn(buf, len);
    ov_pystack_free(buf);
    // Any from-list but None makes the default __import__ return the last component, here the
    // submodule, instead of the top package; true serves for that.
    return ov_import_name(dotted, ov_const_true, OV_OBJ_NEW_SMALL_INT(0));
}

void ov_import_all(ov_obj_t module) {
    // A replaced __import__ may hand back anything.
    ov_arg_validate_type(module, &ov_type_module, OV_QSTR_module);
    ov_map_t *map = &((ov_obj_module_t *)OV_OBJ_TO_PTR(module))->globals->map;
    for (size_t i = 0; i < map->alloc; i++) {
        if (!ov_map_slot_is_filled(map, i)) {
            continue;
        }
        ov_obj_t key = map->table[i].key;
        if (!ov_obj_is_str(key)) {
            continue;  // only names can be bound
        }
        size_t len;
        const char *s = ov_obj_str_get_data(key, &len);
        // An empty name and one that begins with an underscore are passed over.
        if (len > 0 && s[0] != '_') {
            ov_store_name(ov_obj_str_get_qstr(key), map->table[i].value);
        }
    }
}
