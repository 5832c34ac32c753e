// The synthio module: its types and enumerations, and the helpers the binding files share.
#pragma once

#include "py/obj.h"
#include "shared-bindings/util/enum.h"
#include "shared-module/synthio/__init__.h"

extern const ov_obj_module_t ov_module_synthio;
extern const ov_obj_type_t synthio_envelope_type_obj;
extern const ov_obj_type_t synthio_filter_mode_type;
extern const ov_obj_type_t synthio_math_operation_type;
extern const ov_obj_type_t synthio_envelope_state_type;
extern const ov_obj_type_t synthio_synthesizer_type;

// Prints `self` as Name(prop=repr, ...) over the listed properties.
void synthio_print_properties(const ov_print_t *print, ov_obj_t self, const qstr *names, size_t n);

// Raises unless `note` is an int 0-127 or a Note.
void synthio_validate_note(ov_obj_t note);

// The Python-facing getter and setter of a block slot property.
ov_obj_t synthio_block_slot_obj(const synthio_block_slot_t *slot);

// The envelope state member for a state value.
ov_obj_t synthio_envelope_state_member(envelope_state_e state);
