// Module objects: a namespace dictionary behind attribute access, and the registry entry
// made for every module created at run time.
#include "py/builtin.h"
#include "py/emitglue.h"
#include "py/ovprint.h"
#include "py/runtime.h"

static void module_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_module_t *self = OV_OBJ_TO_PTR(self_in);
    ov_map_t *globals = &self->globals->map;
    ov_map_elem_t *name = ov_map_lookup(globals, OV_OBJ_NEW_QSTR(OV_QSTR___name__), OV_MAP_LOOKUP);
    const char *name_str = name != nullptr ? ov_obj_str_get_str(name->value) : "";
    ov_map_elem_t *file = ov_map_lookup(globals, OV_OBJ_NEW_QSTR(OV_QSTR___file__), OV_MAP_LOOKUP);
    if (file != nullptr) {
        ov_printf(print, "<module '%s' from '%s'>", name_str, ov_obj_str_get_str(file->value));
    } else {
        ov_printf(print, "<module '%s'>", name_str);
    }
}

// Modules whose constant table cannot hold everything delegate the rest: only sys does.
static void module_attr_try_delegation(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    if (self_in == OV_OBJ_FROM_PTR(&ov_module_sys)) {
        ov_module_sys_attr(self_in, attr, dest);
    }
}

static void module_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    ov_obj_module_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_dict_t *dict = self->globals;
    if (dest[0] == OV_OBJ_NULL) {
        ov_map_elem_t *elem = ov_map_lookup(&dict->map, OV_OBJ_NEW_QSTR(attr), OV_MAP_LOOKUP);
        if (elem != nullptr) {
            dest[0] = elem->value;
        } else if (attr == OV_QSTR___dict__) {
            dest[0] = OV_OBJ_FROM_PTR(dict);
        } else if (attr != OV_QSTR___getattr__) {
            elem = ov_map_lookup(&dict->map, OV_OBJ_NEW_QSTR(OV_QSTR___getattr__), OV_MAP_LOOKUP);
            if (elem != nullptr) {
                dest[0] = ov_call_function_1(elem->value, OV_OBJ_NEW_QSTR(attr));
                return;
            }
        }
        if (dest[0] == OV_OBJ_NULL) {
            module_attr_try_delegation(self_in, attr, dest);
        }
        return;
    }
    if (dict->map.is_fixed) {
        if (self != &ov_module_builtins) {
            // A built-in module's table is read-only: only its delegate may take the store.
            module_attr_try_delegation(self_in, attr, dest);
            return;
        }
        // User assignments to built-in names go to the override dictionary.
        if (OV_STATE_VM(ov_module_builtins_override_dict) == nullptr) {
            OV_STATE_VM(ov_module_builtins_override_dict) = (ov_obj_dict_t *)OV_OBJ_TO_PTR(ov_obj_new_dict(1));
        }
        dict = OV_STATE_VM(ov_module_builtins_override_dict);
    }
    if (dest[1] == OV_OBJ_NULL) {
        ov_obj_dict_delete(OV_OBJ_FROM_PTR(dict), OV_OBJ_NEW_QSTR(attr));
    } else {
        ov_obj_dict_store(OV_OBJ_FROM_PTR(dict), OV_OBJ_NEW_QSTR(attr), dest[1]);
    }
    dest[0] = OV_OBJ_NULL;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_module, OV_QSTR_module, OV_TYPE_FLAG_NONE,
    print, module_print,
    attr, module_attr);

ov_obj_t ov_obj_new_module(qstr module_name) {
    ov_map_t *registry = &OV_STATE_VM(ov_loaded_modules_dict).map;
    ov_map_elem_t *slot = ov_map_lookup(registry, OV_OBJ_NEW_QSTR(module_name), OV_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    if (slot->value != OV_OBJ_NULL) {
        return slot->value;
    }
    // Sized as a module context, so that a compiled file can fill its constant tables in place.
    ov_module_context_t *o = m_new0(ov_module_context_t, 1);
    o->module.base.type = &ov_type_module;
    o->module.globals = (ov_obj_dict_t *)OV_OBJ_TO_PTR(ov_obj_new_dict(1));
    ov_obj_dict_store(OV_OBJ_FROM_PTR(o->module.globals), OV_OBJ_NEW_QSTR(OV_QSTR___name__),
        OV_OBJ_NEW_QSTR(module_name));
    slot->value = OV_OBJ_FROM_PTR(o);
    return slot->value;
}
