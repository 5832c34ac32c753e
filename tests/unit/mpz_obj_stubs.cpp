// Weak stand-ins for core pieces that unit tests link but never reach (classes,
// generators, complex numbers, imports, the parser). A real definition, once it is built,
// replaces each of them; reaching one of these aborts.
#include <stdlib.h>

#include "py/parse.h"
#include "py/runtime.h"

#define STUB __attribute__((weak, noreturn))
#define STUB_TYPE(name) __attribute__((weak)) extern const ov_obj_type_t name = {}

STUB_TYPE(ov_type_type);
STUB_TYPE(ov_type_classmethod);
STUB_TYPE(ov_type_staticmethod);
STUB_TYPE(ov_type_property);
STUB_TYPE(ov_type_complex);
STUB_TYPE(ov_type_polymorph_iter);
STUB_TYPE(ov_type_gen_wrap);
STUB_TYPE(ov_type_gen_instance);
STUB_TYPE(ov_type_coro_wrap);
STUB_TYPE(ov_type_coro_instance);

STUB ov_obj_t ov_obj_cast_to_native_base(ov_obj_t, ov_obj_t) { abort(); }
STUB ov_obj_t ov_obj_instance_call(ov_obj_t, size_t, size_t, const ov_obj_t *) { abort(); }
STUB bool ov_obj_instance_is_callable(ov_obj_t) { abort(); }
STUB ov_obj_t ov_obj_new_complex(ov_float_t, ov_float_t) { abort(); }
STUB ov_obj_t ov_obj_complex_binary_op(ov_binary_op_t, ov_float_t, ov_float_t, ov_obj_t) { abort(); }
STUB ov_obj_t ov_obj_new_getitem_iter(ov_obj_t *, ov_obj_iter_buf_t *) { abort(); }
STUB ov_vm_return_kind_t ov_obj_gen_resume(ov_obj_t, ov_obj_t, ov_obj_t, ov_obj_t *) { abort(); }
STUB void ov_load_super_method(qstr, ov_obj_t *) { abort(); }
STUB ov_obj_t ov_import_name(qstr, ov_obj_t, ov_obj_t) { abort(); }
STUB ov_obj_t ov_import_from(ov_obj_t, qstr) { abort(); }
STUB void ov_import_all(ov_obj_t) { abort(); }
STUB ov_parse_tree_t ov_parse(ov_lexer_t *, ov_parse_input_kind_t) { abort(); }
STUB void ov_parse_tree_clear(ov_parse_tree_t *) { abort(); }
STUB bool ov_parse_node_is_const_false(ov_parse_node_t) { abort(); }
STUB bool ov_parse_node_is_const_true(ov_parse_node_t) { abort(); }
STUB size_t ov_parse_node_extract_list(ov_parse_node_t *, size_t, ov_parse_node_t **) { abort(); }
