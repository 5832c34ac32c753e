// Runtime operations: the interpreter's life, names, attributes, the operator dispatch with
// its small-integer fast paths, raising helpers the interpreter needs, and the pending
// exception through which interrupts reach Python code.
#include "py/runtime.h"

#include "py/compile.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/parse.h"

// ---- Interpreter life -----------------------------------------------------------------------

static void init_list(ov_obj_list_t *list, size_t alloc) {
    // The list object itself is embedded in the interpreter state, so its header is filled in by
    // hand and just the items array is allocated.
    list->base.type = &ov_type_list;
    list->alloc = alloc;
    list->len = 0;
    list->items = m_new(ov_obj_t, alloc);
}

void ov_init(void) {
    // Names come first: this drops every name interned at run time together with its index, so ids
    // from an earlier run are no longer valid after it.
    qstr_init();
    OV_STATE_THREAD(ov_pending_exception) = OV_OBJ_NULL;
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_NULL;
    // These two exceptions live in the interpreter state, so scheduling one later needs no
    // allocation, merely its address.
    ov_obj_exception_initialize0(&OV_STATE_VM(ov_kbd_exception), &ov_type_KeyboardInterrupt);
    ov_obj_exception_initialize0(&OV_STATE_VM(ov_reload_exception), &ov_type_ReloadException);
    OV_STATE_VM(ov_optimise_value) = 0;

    ov_obj_dict_init(&OV_STATE_VM(ov_loaded_modules_dict), 3);
    ov_obj_dict_init(&OV_STATE_VM(dict_main), 1);
    ov_obj_dict_store(OV_OBJ_FROM_PTR(&OV_STATE_VM(dict_main)), OV_OBJ_NEW_QSTR(OV_QSTR___name__),
        OV_OBJ_NEW_QSTR(OV_QSTR___main__));
    // At the top level locals and globals are the same dictionary, which ov_load_name relies on to
    // avoid searching it twice.
    ov_locals_set(&OV_STATE_VM(dict_main));
    ov_globals_set(&OV_STATE_VM(dict_main));
    OV_STATE_VM(ov_module_builtins_override_dict) = nullptr;

    ov_obj_t empty = OV_OBJ_NEW_QSTR(OV_QSTR_);
    OV_STATE_VM(sys_mutable)[OV_SYS_MUTABLE_PATH] = ov_obj_new_list(1, &empty);
    // Room for four arguments, with the length still 0.
    init_list(&OV_STATE_VM(ov_sys_argv_obj), 4);
}

void ov_deinit(void) {
}

// Restores the dictionaries of the caller when an exception passes out of an execution.
static void restore_globals_locals(void *ctx_in) {
    ov_globals_locals_save_t *ctx = (ov_globals_locals_save_t *)ctx_in;
    ov_globals_set(ctx->globals);
    ov_locals_set(ctx->locals);
}

// The save block must stay alive until the callback is popped, since the unwinding chain points
// into it. The old dictionaries are saved before the callback is registered, and the new ones are
// installed last, so an unwind at any point restores the right pair. The callback is registered by
// the address of its own member and casts what it receives to the whole block, so that member has
// to stay at the block's start.
void ov_globals_locals_push(ov_globals_locals_save_t *save, ov_obj_dict_t *globals, ov_obj_dict_t *locals) {
    save->globals = ov_globals_get();
    save->locals = ov_locals_get();
    nlr_push_jump_callback(&save->callback, restore_globals_locals);
    ov_globals_set(globals);
    ov_locals_set(locals);
}

ov_obj_t ov_parse_compile_execute(ov_lexer_t *lex, ov_parse_input_kind_t input_kind,
    ov_obj_dict_t *globals, ov_obj_dict_t *locals) {
    ov_globals_locals_save_t ctx;
    ov_globals_locals_push(&ctx, globals, locals);

    // Taken before parsing; the lexer is not touched again once ov_parse has had it.
    qstr source_name = lex->source_name;
    ov_parse_tree_t parse_tree = ov_parse(lex, input_kind);
    ov_obj_t module_fun = ov_compile(&parse_tree, source_name, input_kind == OV_PARSE_SINGLE_INPUT);
    ov_obj_t ret = module_fun;
    // With null globals the code is compiled but not run, and the caller gets the module function
    // itself instead of its result.
    if (globals != nullptr) {
        ret = ov_call_function_0(module_fun);
    }
    // Passing true also runs the callback on the normal path, so the caller's dictionaries come
    // back whether or not an exception was raised.
    nlr_pop_jump_callback(true);
    return ret;
}

// ---- Pending exception ------------------------------------------------------------------------

void ov_sched_exception(ov_obj_t exc) {
    // A single store: safe from interrupt context and other threads.
    OV_STATE_THREAD(ov_pending_exception) = exc;
}

// Allocates nothing. A second interrupt that arrives before the first is taken stores the same
// pointer again, so the two end up as one exception.
void ov_sched_keyboard_interrupt(void) {
    // Only the pending word is written here; the static exception's traceback is reset by
    // the main thread when it takes the exception, never from this context.
    ov_sched_exception(OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_kbd_exception)));
}

// The behavior decides what happens to a pending exception: callbacks-only leaves it pending,
// callbacks-and-exceptions clears and raises it, and any other value clears it and drops it.
void ov_handle_pending_internal(int behavior) {
    if (behavior == OV_HANDLE_PENDING_CALLBACKS_ONLY) {
        return;
    }
    // Reading and clearing must be one step. Were an interrupt to store an exception between them,
    // the clear would wipe it out unseen.
    common_hal_mcu_disable_interrupts();
    ov_obj_t obj = OV_STATE_THREAD(ov_pending_exception);
    if (obj != OV_OBJ_NULL) {
        OV_STATE_THREAD(ov_pending_exception) = OV_OBJ_NULL;
    }
    // Interrupts go back on before the raise below, which does not return here.
    common_hal_mcu_enable_interrupts();
    if (obj == OV_OBJ_NULL || behavior != OV_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS) {
        return;
    }
    // The static exceptions are raised again and again: each time with a fresh traceback.
    if (obj == OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_kbd_exception))) {
        ov_obj_exception_initialize0(&OV_STATE_VM(ov_kbd_exception), &ov_type_KeyboardInterrupt);
    } else if (obj == OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_reload_exception))) {
        ov_obj_exception_initialize0(&OV_STATE_VM(ov_reload_exception), &ov_type_ReloadException);
    }
    nlr_raise(obj);
}

// ---- Names ------------------------------------------------------------------------------------

// Where a name was last found in a namespace's table, by (table, name). A hint only: it is
// used when the dictionary still has that table and the slot still holds the name, which is
// then the slot the map's own lookup would find. Module globals and builtins are read far
// more often than they change, and from few tables.
typedef struct _name_hint_t {
    // May be the address of a table that is gone; it is compared but not dereferenced, and reads
    // go through the map's current table.
    const ov_map_elem_t *table;
    size_t slot;
} name_hint_t;
// 2^7 = 128 entries, one candidate per (table, name) pair. Two pairs that share an entry overwrite
// each other, which costs a full lookup but cannot give a wrong value.
#define NAME_HINT_BITS (7)
static name_hint_t name_hints[1 << NAME_HINT_BITS];

static inline ov_obj_t map_get(ov_obj_dict_t *dict, qstr qst) {
    ov_map_t *map = &dict->map;
    ov_obj_t key = OV_OBJ_NEW_QSTR(qst);
    // Both multipliers spread their input into the high bits, so the index is taken from the top:
    // shifting by 32 - 7 = 25 leaves 0 to 127.
    uint32_t h = ((uint32_t)(uintptr_t)map->table * 0x9e3779b1u) ^ ((uint32_t)qst * 0x85ebca77u);
    name_hint_t *hint = &name_hints[h >> (32 - NAME_HINT_BITS)];
    // The order of the tests matters. An unused hint has a null table and slot 0, which would
    // match a map without a table; the comparison with alloc stops that case before the key is
    // read.
    if (hint->table == map->table && hint->slot < map->alloc && map->table[hint->slot].key == key) {
        return map->table[hint->slot].value;
    }
    ov_map_elem_t *elem = ov_map_lookup(map, key, OV_MAP_LOOKUP);
    if (elem == nullptr) {
        // A miss leaves no hint, so a builtin name pays for a full search of the module globals on
        // each load before its own hint can help.
        return OV_OBJ_NULL;
    }
    // A lookup may have replaced the table (a key's equality, never a name's): hint the table
    // the slot is in.
    if (elem >= map->table && elem < map->table + map->alloc) {
        *hint = {map->table, (size_t)(elem - map->table)};
    }
    return elem->value;
}

// Searches the current globals, then the builtins override dictionary if there is one, then the
// built-in module. An earlier hit hides the later ones.
ov_obj_t ov_load_global(qstr qst) {
    ov_obj_t v = map_get(ov_globals_get(), qst);
    if (OV_LIKELY(v != OV_OBJ_NULL)) {
        return v;
    }
    if (OV_STATE_VM(ov_module_builtins_override_dict) != nullptr) {
        v = map_get(OV_STATE_VM(ov_module_builtins_override_dict), qst);
        if (v != OV_OBJ_NULL) {
            return v;
        }
    }
    v = map_get(ov_module_builtins.globals, qst);
    if (v != OV_OBJ_NULL) {
        return v;
    }
    ov_raise_msg_varg(&ov_type_NameError, OV_ERROR_TEXT("name '%q' isn't defined"), qst);
}

ov_obj_t ov_load_name(qstr qst) {
    ov_obj_dict_t *locals = ov_locals_get();
    // In module code both are the same dictionary, and ov_load_global is about to search it
    // anyway.
    if (locals != ov_globals_get()) {
        ov_obj_t v = map_get(locals, qst);
        if (v != OV_OBJ_NULL) {
            return v;
        }
    }
    return ov_load_global(qst);
}

// Unlike ov_load_global this skips the module's globals, so a global named __build_class__ does
// not affect the result.
ov_obj_t ov_load_build_class(void) {
    if (OV_STATE_VM(ov_module_builtins_override_dict) != nullptr) {
        ov_obj_t v = map_get(OV_STATE_VM(ov_module_builtins_override_dict), OV_QSTR___build_class__);
        if (v != OV_OBJ_NULL) {
            return v;
        }
    }
    ov_obj_t v = map_get(ov_module_builtins.globals, OV_QSTR___build_class__);
    if (v == OV_OBJ_NULL) {
        ov_raise_msg_varg(&ov_type_NameError, OV_ERROR_TEXT("name '%q' isn't defined"), (qstr)OV_QSTR___build_class__);
    }
    return v;
}

// A read-only dictionary (the globals of a built-in module, a type's table) can reach exec()
// and friends as a namespace; it must never be written.
static void check_writable(ov_obj_dict_t *dict) {
    // Callers test this before they store or delete, so a refused write leaves the dictionary as
    // it was. The TypeError carries no message.
    if (dict->map.is_fixed) {
        ov_raise_msg(&ov_type_TypeError, nullptr);
    }
}

void ov_store_name(qstr qst, ov_obj_t obj) {
    ov_obj_dict_t *locals = ov_locals_get();
    check_writable(locals);
    ov_obj_dict_store(OV_OBJ_FROM_PTR(locals), OV_OBJ_NEW_QSTR(qst), obj);
}

// A global stored under a builtin's name shadows that builtin for code using these globals,
// because loads look here first.
void ov_store_global(qstr qst, ov_obj_t obj) {
    ov_obj_dict_t *globals = ov_globals_get();
    check_writable(globals);
    ov_obj_dict_store(OV_OBJ_FROM_PTR(globals), OV_OBJ_NEW_QSTR(qst), obj);
}

// Works on the locals alone: a global of the same name is not deleted, although ov_load_name would
// have found it.
void ov_delete_name(qstr qst) {
    ov_obj_dict_t *locals = ov_locals_get();
    check_writable(locals);
    ov_obj_dict_delete(OV_OBJ_FROM_PTR(locals), OV_OBJ_NEW_QSTR(qst));
}

void ov_delete_global(qstr qst) {
    ov_obj_dict_t *globals = ov_globals_get();
    check_writable(globals);
    ov_obj_dict_delete(OV_OBJ_FROM_PTR(globals), OV_OBJ_NEW_QSTR(qst));
}

// ---- Attributes -----------------------------------------------------------------------------

void ov_convert_member_lookup(ov_obj_t self, const ov_obj_type_t *type, ov_obj_t member, ov_obj_t *dest) {
    // Several paths below write just dest[0], so the caller must pass dest[1] already null. The
    // first test keeps out values that are not heap-style objects and have no type header to read;
    // they go straight to the last line.
    if (ov_obj_is_obj(member) && member != OV_OBJ_NULL) {
        const ov_obj_type_t *m_type = ((ov_obj_base_t *)OV_OBJ_TO_PTR(member))->type;
        if (m_type->flags & OV_TYPE_FLAG_BINDS_SELF) {
            if (m_type->flags & OV_TYPE_FLAG_BUILTIN_FUN) {
                if (type->flags & OV_TYPE_FLAG_INSTANCE_TYPE) {
                    // A native function stored in a user class behaves like a static method.
                    dest[0] = member;
                    return;
                }
                // A native method fetched without an object has no self to bind, so it is wrapped
                // together with the type it came from. Members of object itself skip this and fall
                // through to the plain pair.
                if (self == OV_OBJ_NULL && type != &ov_type_object) {
                    dest[0] = ov_obj_new_checked_fun(type, member);
                    return;
                }
            }
            // With a null self this pair is simply the unbound function.
            dest[0] = member;
            dest[1] = self;
            return;
        }
        if (m_type == &ov_type_staticmethod) {
            dest[0] = ((ov_obj_static_class_method_t *)OV_OBJ_TO_PTR(member))->fun;
            return;
        }
        // The first argument is a class: self if it is already a type, otherwise the type of self,
        // and type itself when there is no self.
        if (m_type == &ov_type_classmethod) {
            dest[0] = ((ov_obj_static_class_method_t *)OV_OBJ_TO_PTR(member))->fun;
            if (self == OV_OBJ_NULL) {
                dest[1] = OV_OBJ_FROM_PTR(&ov_type_type);
            } else if (ov_obj_is_type(self, &ov_type_type)) {
                dest[1] = self;
            } else {
                dest[1] = OV_OBJ_FROM_PTR(ov_obj_get_type(self));
            }
            return;
        }
        // The getter runs here for native types only. For an instance type, or when no object is
        // given, the property object itself is returned as a plain value.
        if (m_type == &ov_type_property && !(type->flags & OV_TYPE_FLAG_INSTANCE_TYPE) && self != OV_OBJ_NULL) {
            ov_obj_t getter = ((ov_obj_property_t *)OV_OBJ_TO_PTR(member))->proxy[0];
            if (getter == ov_const_none) {
                ov_raise_AttributeError(OV_ERROR_TEXT("unreadable attribute"));
            }
            dest[0] = ov_call_function_1(getter, self);
            return;
        }
    }
    dest[0] = member;
}

void ov_load_method_maybe(ov_obj_t obj, qstr attr, ov_obj_t *dest) {
    // The result is a pair. Both null means not found, dest[0] alone is a finished value, and both
    // set are a function and the self to pass as its first argument.
    dest[0] = OV_OBJ_NULL;
    dest[1] = OV_OBJ_NULL;
    const ov_obj_type_t *type = ov_obj_get_type(obj);
    // Answered before the type's own handler is asked, so a handler cannot replace it.
    if (attr == OV_QSTR___class__) {
        dest[0] = OV_OBJ_FROM_PTR(type);
        return;
    }
    if (attr == OV_QSTR___next__) {
        unsigned kind = type->flags & OV_TYPE_FLAG_ITER_MASK;
        // Types that iterate through a native slot get the builtin next function bound to obj,
        // without a search of their handler or table.
        if (kind == OV_TYPE_FLAG_ITER_IS_ITERNEXT || kind == OV_TYPE_FLAG_ITER_IS_STREAM) {
            dest[0] = OV_OBJ_FROM_PTR(&ov_builtin_next_obj);
            dest[1] = obj;
            return;
        }
    }
    if (OV_OBJ_TYPE_HAS_SLOT(type, attr)) {
        OV_OBJ_TYPE_GET_SLOT(type, attr)(obj, attr, dest);
        // The handler's answer is final unless it leaves dest[0] null and puts the sentinel in
        // dest[1]. Leaving both null therefore means the attribute is absent, and the table below
        // is not tried.
        if (dest[0] != OV_OBJ_NULL || dest[1] != OV_OBJ_SENTINEL) {
            return;
        }
        dest[1] = OV_OBJ_NULL;  // the handler asked for the generic lookup
    }
    if (OV_OBJ_TYPE_HAS_SLOT(type, locals_dict)) {
        ov_map_t *locals_map = &OV_OBJ_TYPE_GET_SLOT(type, locals_dict)->map;
        ov_map_elem_t *elem = ov_map_lookup(locals_map, OV_OBJ_NEW_QSTR(attr), OV_MAP_LOOKUP);
        if (elem != nullptr) {
            // A property on a type without the special-accessors flag is reported as not found;
            // both slots are still null at this point.
            if (ov_obj_is_type(elem->value, &ov_type_property) && !(type->flags & OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS)) {
                return;
            }
            ov_convert_member_lookup(obj, type, elem->value, dest);
        }
    }
}

void ov_load_method(ov_obj_t obj, qstr attr, ov_obj_t *dest) {
    ov_load_method_maybe(obj, attr, dest);
    if (OV_UNLIKELY(dest[0] == OV_OBJ_NULL)) {
        // When obj is itself a class, the message names that class; the general message would give
        // the type of the class instead.
        if (ov_obj_is_type(obj, &ov_type_type)) {
            const ov_obj_type_t *t = OV_OBJ_TO_PTR(obj);
            ov_raise_msg_varg(&ov_type_AttributeError, OV_ERROR_TEXT("type object '%q' has no attribute '%q'"),
                (qstr)t->name, attr);
        }
        ov_raise_msg_varg(&ov_type_AttributeError, OV_ERROR_TEXT("'%s' object has no attribute '%q'"),
            ov_obj_get_type_str(obj), attr);
    }
}

ov_obj_t ov_load_attr(ov_obj_t obj, qstr attr) {
    ov_obj_t dest[2];
    ov_load_method(obj, attr, dest);
    // A null self marks a finished value. Otherwise the pair has to be joined into a new bound
    // method object, which ov_load_method leaves to its caller.
    if (dest[1] == OV_OBJ_NULL) {
        return dest[0];
    }
    return ov_obj_new_bound_meth(dest[0], dest[1]);
}

void ov_load_method_protected(ov_obj_t obj, qstr attr, ov_obj_t *dest, bool catch_all_exc) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_load_method_maybe(obj, attr, dest);
        // The buffer sits in this stack frame, so it must be unlinked before the function returns
        // normally.
        nlr_pop();
    } else {
        ov_obj_t exc = OV_OBJ_FROM_PTR(nlr.ret_val);
        // By default just AttributeError counts as not found; other exceptions travel on to the
        // next handler unless catch_all_exc is set.
        if (!catch_all_exc && !ov_obj_exception_match(exc, &ov_type_AttributeError)) {
            nlr_jump(nlr.ret_val);
        }
        // The lookup may have written part of its result before raising, so both slots are cleared
        // again.
        dest[0] = OV_OBJ_NULL;
        dest[1] = OV_OBJ_NULL;
    }
}

// A null value asks for deletion; the type's handler and the property code below both receive it
// in that form.
void ov_store_attr(ov_obj_t obj, qstr attr, ov_obj_t value) {
    const ov_obj_type_t *type = ov_obj_get_type(obj);
    if (OV_OBJ_TYPE_HAS_SLOT(type, attr)) {
        // The sentinel in dest[0] tells the handler that this is a store or delete and not a load.
        // It sets dest[0] to null when it has done the work; anything else lets the search go on
        // to properties.
        ov_obj_t dest[2] = {OV_OBJ_SENTINEL, value};
        OV_OBJ_TYPE_GET_SLOT(type, attr)(obj, attr, dest);
        if (dest[0] == OV_OBJ_NULL) {
            return;
        }
    }
    if (OV_OBJ_TYPE_HAS_SLOT(type, locals_dict) && obj != OV_OBJ_NULL) {
        ov_map_t *locals_map = &OV_OBJ_TYPE_GET_SLOT(type, locals_dict)->map;
        ov_map_elem_t *elem = ov_map_lookup(locals_map, OV_OBJ_NEW_QSTR(attr), OV_MAP_LOOKUP);
        if (elem != nullptr && ov_obj_is_type(elem->value, &ov_type_property)) {
            // proxy[1] is the setter and proxy[2] the deleter. If the one needed is None, control
            // falls through to the error at the end, as it does for a member that is not a
            // property.
            const ov_obj_t *proxy = ((ov_obj_property_t *)OV_OBJ_TO_PTR(elem->value))->proxy;
            if (value != OV_OBJ_NULL) {
                if (proxy[1] != ov_const_none) {
                    ov_call_function_2(proxy[1], obj, value);
                    return;
                }
            } else if (proxy[2] != ov_const_none) {
                ov_call_function_1(proxy[2], obj);
                return;
            }
        }
    }
    ov_raise_msg_varg(&ov_type_AttributeError, OV_ERROR_TEXT("can't set attribute '%q'"), attr);
}

// ---- Raising ----------------------------------------------------------------------------------

ov_obj_t ov_make_raise_obj(ov_obj_t o) {
    if (ov_obj_is_exception_type(o)) {
        // A class is raised as an instance made without arguments.
        o = ov_call_function_n_kw(o, 0, 0, nullptr);
    }
    // Tested after the call above, because calling an exception class need not yield an exception
    // instance.
    if (ov_obj_is_exception_instance(o)) {
        return o;
    }
    // The TypeError is returned and not raised here, so the caller raises it in the same way as a
    // valid object.
    return ov_obj_new_exception_msg(&ov_type_TypeError, OV_ERROR_TEXT("exceptions must derive from BaseException"));
}
