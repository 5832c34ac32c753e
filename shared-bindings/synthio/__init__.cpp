// The synthio module table, Envelope, the FilterMode, MathOperation and EnvelopeState
// enumerations, midi_to_hz, voct_to_hz and from_file.
#include "shared-bindings/synthio/__init__.h"

#include <math.h>

#include "py/ovprint.h"
#include "py/runtime.h"
#include "shared-bindings/synthio/LFO.h"
#include "shared-bindings/synthio/Math.h"
#include "shared-bindings/synthio/MidiTrack.h"
#include "shared-bindings/synthio/Biquad.h"
#include "shared-bindings/synthio/Note.h"

// ---- Shared helpers -------------------------------------------------------------------------------

void synthio_print_properties(const ov_print_t *print, ov_obj_t self, const qstr *names, size_t n) {
    // The name comes from the object's own type, and each value is read with ov_load_attr, so
    // properties pass through their normal getters. Two properties print as Name(a=1, b=2), and n
    // of 0 prints Name(). A getter that raises stops the printing midway.
    ov_printf(print, "%q(", (qstr)ov_obj_get_type_qstr(self));
    for (size_t i = 0; i < n; i++) {
        ov_printf(print, i == 0 ? "%q=" : ", %q=", names[i]);
        ov_obj_print_helper(print, ov_load_attr(self, names[i]), PRINT_REPR);
    }
    ov_print_str(print, ")");
}

void synthio_validate_note(ov_obj_t note) {
    // Both integer representations are accepted here, so an int too large for the small form is
    // reported as a bad number and not as a wrong type.
    if (ov_obj_is_small_int(note) || ov_obj_is_type(note, &ov_type_int)) {
        ov_arg_validate_int_range(ov_obj_get_int(note), 0, 127, OV_QSTR_note);
        return;
    }
    // Only non-integers get this far. The message names both accepted types and the type that was
    // passed.
    if (!ov_obj_is_type(note, &synthio_note_type)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), OV_QSTR_note, (qstr)OV_QSTR_int,
            (qstr)OV_QSTR_Note, (qstr)ov_obj_get_type_qstr(note));
    }
}

// Hands back the object held in the slot as it is; the slot's current numeric value plays no part.
ov_obj_t synthio_block_slot_obj(const synthio_block_slot_t *slot) {
    return slot->obj;
}

// ---- Envelope -----------------------------------------------------------------------------------------

static const qstr envelope_fields[5] = {
    OV_QSTR_attack_time, OV_QSTR_decay_time, OV_QSTR_release_time, OV_QSTR_attack_level, OV_QSTR_sustain_level,
};

// Builds a plain five-item tuple in the order of envelope_fields and then relabels it as an
// Envelope. All arguments are keyword-only and default to null, which marks an omitted argument
// and keeps it distinct from an explicit None.
static ov_obj_t envelope_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    // These positions, the rows of allowed_args, the items array and envelope_fields all share one
    // order; a field moved in one must move in the others.
    enum { ARG_attack_time, ARG_decay_time, ARG_release_time, ARG_attack_level, ARG_sustain_level };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_attack_time, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_decay_time, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_release_time, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_attack_level, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_sustain_level, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t items[5];
    // The number passed with each time is the default for an omitted argument, so Envelope() gets
    // 0.1, 0.05 and 0.2 seconds.
    items[0] = ov_obj_new_float(ov_arg_validate_obj_float_non_negative(args[0].u_obj, 0.1f, OV_QSTR_attack_time));
    items[1] = ov_obj_new_float(ov_arg_validate_obj_float_non_negative(args[1].u_obj, 0.05f, OV_QSTR_decay_time));
    items[2] = ov_obj_new_float(ov_arg_validate_obj_float_non_negative(args[2].u_obj, 0.2f, OV_QSTR_release_time));
    // The two levels must lie in 0 to 1, and the default is chosen here because the range check
    // takes no default. Index k maps to field 3 + k: k = 0 is attack_level with default 1.0, k = 1
    // is sustain_level with default 0.8.
    ov_obj_t levels[2] = {args[3].u_obj, args[4].u_obj};
    const ov_float_t level_defaults[2] = {1.0f, 0.8f};
    for (int k = 0; k < 2; k++) {
        ov_float_t v = level_defaults[k];
        // The range check must not see the null of an omitted argument, so it runs only for a
        // level that was given.
        if (levels[k] != OV_OBJ_NULL) {
            v = ov_arg_validate_obj_float_range(levels[k], 0, 1, envelope_fields[3 + k]);
        }
        items[3 + k] = ov_obj_new_float(v);
    }
    ov_obj_tuple_t *t = (ov_obj_tuple_t *)OV_OBJ_TO_PTR(ov_obj_new_tuple(5, items));
    // Only the type pointer changes. The memory layout stays that of a tuple, which is what lets
    // the type below reuse the tuple slots for indexing, iteration and comparison.
    t->base.type = type;
    return OV_OBJ_FROM_PTR(t);
}

// Reads the items by index instead of through attribute lookup, so the item order must match
// envelope_fields.
static void envelope_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    const ov_obj_tuple_t *t = (const ov_obj_tuple_t *)OV_OBJ_TO_PTR(self_in);
    ov_printf(print, "%q(", (qstr)OV_QSTR_Envelope);
    for (size_t i = 0; i < 5; i++) {
        ov_printf(print, i == 0 ? "%q=" : ", %q=", envelope_fields[i]);
        ov_obj_print_helper(print, t->items[i], PRINT_REPR);
    }
    ov_print_str(print, ")");
}

// Resolves a name first against the five fields, then against the methods of tuple. An unknown
// name leaves dest untouched, which tells the caller that the lookup failed.
static void envelope_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    // On a load dest[0] arrives as null; any other value means a store or a delete, and both are
    // refused because an Envelope is immutable.
    if (dest[0] != OV_OBJ_NULL) {
        ov_raise_AttributeError(OV_ERROR_TEXT("can't set attribute"));
    }
    for (size_t i = 0; i < 5; i++) {
        // Interned names are equal exactly when their qstr values are equal, so no string
        // comparison is needed.
        if (envelope_fields[i] == attr) {
            dest[0] = ((const ov_obj_tuple_t *)OV_OBJ_TO_PTR(self_in))->items[i];
            return;
        }
    }
    // This type has no locals_dict of its own, so inherited methods such as count and index are
    // looked up in the dictionary of tuple.
    ov_map_t *tuple_locals = &OV_OBJ_TYPE_GET_SLOT(&ov_type_tuple, locals_dict)->map;
    ov_map_elem_t *elem = ov_map_lookup(tuple_locals, OV_OBJ_NEW_QSTR(attr), OV_MAP_LOOKUP);
    if (elem != nullptr) {
        // Binds the found function to self_in, so that the result can be called as a method of
        // this envelope.
        ov_convert_member_lookup(self_in, &synthio_envelope_type_obj, elem->value, dest);
    }
}

// Everything except construction, printing and attribute access is delegated to tuple code. That
// works only while envelope_make_new keeps producing a real tuple layout with five items.
OV_DEFINE_CONST_OBJ_TYPE(synthio_envelope_type_obj, OV_QSTR_Envelope, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    make_new, envelope_make_new,
    print, envelope_print,
    unary_op, ov_obj_tuple_unary_op,
    binary_op, ov_obj_tuple_binary_op,
    attr, envelope_attr,
    subscr, ov_obj_tuple_subscr,
    iter, ov_obj_tuple_getiter,
    parent, &ov_type_tuple);

// ---- Enumerations -----------------------------------------------------------------------------------------

static const kl_enum_obj_t filter_mode_members[] = {
    KL_ENUM_MEMBER(synthio_filter_mode_type, SYNTHIO_LOW_PASS, OV_QSTR_LOW_PASS),
    KL_ENUM_MEMBER(synthio_filter_mode_type, SYNTHIO_HIGH_PASS, OV_QSTR_HIGH_PASS),
    KL_ENUM_MEMBER(synthio_filter_mode_type, SYNTHIO_BAND_PASS, OV_QSTR_BAND_PASS),
    KL_ENUM_MEMBER(synthio_filter_mode_type, SYNTHIO_NOTCH, OV_QSTR_NOTCH),
    KL_ENUM_MEMBER(synthio_filter_mode_type, SYNTHIO_PEAKING_EQ, OV_QSTR_PEAKING_EQ),
    KL_ENUM_MEMBER(synthio_filter_mode_type, SYNTHIO_LOW_SHELF, OV_QSTR_LOW_SHELF),
    KL_ENUM_MEMBER(synthio_filter_mode_type, SYNTHIO_HIGH_SHELF, OV_QSTR_HIGH_SHELF),
};
// Each name points to a member by array index, so this table and filter_mode_members must be
// reordered or extended together. An index that is off by one would silently bind a name to
// another mode.
static const ov_rom_map_elem_t filter_mode_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_LOW_PASS), OV_ROM_PTR(&filter_mode_members[0])},
    {OV_ROM_QSTR(OV_QSTR_HIGH_PASS), OV_ROM_PTR(&filter_mode_members[1])},
    {OV_ROM_QSTR(OV_QSTR_BAND_PASS), OV_ROM_PTR(&filter_mode_members[2])},
    {OV_ROM_QSTR(OV_QSTR_NOTCH), OV_ROM_PTR(&filter_mode_members[3])},
    {OV_ROM_QSTR(OV_QSTR_PEAKING_EQ), OV_ROM_PTR(&filter_mode_members[4])},
    {OV_ROM_QSTR(OV_QSTR_LOW_SHELF), OV_ROM_PTR(&filter_mode_members[5])},
    {OV_ROM_QSTR(OV_QSTR_HIGH_SHELF), OV_ROM_PTR(&filter_mode_members[6])},
};
static OV_DEFINE_CONST_DICT(filter_mode_locals, filter_mode_locals_table);
KL_DEFINE_ENUM_TYPE(synthio_filter_mode_type, OV_QSTR_FilterMode, OV_QSTR_synthio, &filter_mode_locals);

// The array position doubles as the state value in synthio_envelope_state_member, so the order
// here must follow the numeric values of envelope_state_e.
static const kl_enum_obj_t envelope_state_members[] = {
    KL_ENUM_MEMBER(synthio_envelope_state_type, SYNTHIO_ENVELOPE_STATE_ATTACK, OV_QSTR_ATTACK),
    KL_ENUM_MEMBER(synthio_envelope_state_type, SYNTHIO_ENVELOPE_STATE_DECAY, OV_QSTR_DECAY),
    KL_ENUM_MEMBER(synthio_envelope_state_type, SYNTHIO_ENVELOPE_STATE_SUSTAIN, OV_QSTR_SUSTAIN),
    KL_ENUM_MEMBER(synthio_envelope_state_type, SYNTHIO_ENVELOPE_STATE_RELEASE, OV_QSTR_RELEASE),
};
// The indexes repeat the order of envelope_state_members; both change together.
static const ov_rom_map_elem_t envelope_state_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_ATTACK), OV_ROM_PTR(&envelope_state_members[0])},
    {OV_ROM_QSTR(OV_QSTR_DECAY), OV_ROM_PTR(&envelope_state_members[1])},
    {OV_ROM_QSTR(OV_QSTR_SUSTAIN), OV_ROM_PTR(&envelope_state_members[2])},
    {OV_ROM_QSTR(OV_QSTR_RELEASE), OV_ROM_PTR(&envelope_state_members[3])},
};
static OV_DEFINE_CONST_DICT(envelope_state_locals, envelope_state_locals_table);
KL_DEFINE_ENUM_TYPE(synthio_envelope_state_type, OV_QSTR_EnvelopeState, OV_QSTR_synthio, &envelope_state_locals);

ov_obj_t synthio_envelope_state_member(envelope_state_e state) {
    // The state is used directly as an index and must be one of the four listed values. The result
    // is a static object, so nothing is allocated and the same state gives the same object each
    // time.
    return OV_OBJ_FROM_PTR(&envelope_state_members[state]);
}

// Adding an operation takes two edits: a member here and a row in math_operation_locals_table that
// refers to its index. Appending at the end leaves the existing indexes 0 to 13 valid.
static const kl_enum_obj_t math_operation_members[] = {
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_SUM, OV_QSTR_SUM),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_ADD_SUB, OV_QSTR_ADD_SUB),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_PRODUCT, OV_QSTR_PRODUCT),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_MUL_DIV, OV_QSTR_MUL_DIV),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_SCALE_OFFSET, OV_QSTR_SCALE_OFFSET),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_OFFSET_SCALE, OV_QSTR_OFFSET_SCALE),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_LERP, OV_QSTR_LERP),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_CONSTRAINED_LERP, OV_QSTR_CONSTRAINED_LERP),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_DIV_ADD, OV_QSTR_DIV_ADD),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_ADD_DIV, OV_QSTR_ADD_DIV),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_MID, OV_QSTR_MID),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_MIN, OV_QSTR_MIN),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_MAX, OV_QSTR_MAX),
    KL_ENUM_MEMBER(synthio_math_operation_type, OP_ABS, OV_QSTR_ABS),
};
// Rows refer to members by position, so inserting a member in the middle shifts every index after
// it.
static const ov_rom_map_elem_t math_operation_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_SUM), OV_ROM_PTR(&math_operation_members[0])},
    {OV_ROM_QSTR(OV_QSTR_ADD_SUB), OV_ROM_PTR(&math_operation_members[1])},
    {OV_ROM_QSTR(OV_QSTR_PRODUCT), OV_ROM_PTR(&math_operation_members[2])},
    {OV_ROM_QSTR(OV_QSTR_MUL_DIV), OV_ROM_PTR(&math_operation_members[3])},
    {OV_ROM_QSTR(OV_QSTR_SCALE_OFFSET), OV_ROM_PTR(&math_operation_members[4])},
    {OV_ROM_QSTR(OV_QSTR_OFFSET_SCALE), OV_ROM_PTR(&math_operation_members[5])},
    {OV_ROM_QSTR(OV_QSTR_LERP), OV_ROM_PTR(&math_operation_members[6])},
    {OV_ROM_QSTR(OV_QSTR_CONSTRAINED_LERP), OV_ROM_PTR(&math_operation_members[7])},
    {OV_ROM_QSTR(OV_QSTR_DIV_ADD), OV_ROM_PTR(&math_operation_members[8])},
    {OV_ROM_QSTR(OV_QSTR_ADD_DIV), OV_ROM_PTR(&math_operation_members[9])},
    {OV_ROM_QSTR(OV_QSTR_MID), OV_ROM_PTR(&math_operation_members[10])},
    {OV_ROM_QSTR(OV_QSTR_MIN), OV_ROM_PTR(&math_operation_members[11])},
    {OV_ROM_QSTR(OV_QSTR_MAX), OV_ROM_PTR(&math_operation_members[12])},
    {OV_ROM_QSTR(OV_QSTR_ABS), OV_ROM_PTR(&math_operation_members[13])},
};
static OV_DEFINE_CONST_DICT(math_operation_locals, math_operation_locals_table);

// Calling a member, MathOperation.SUM(a, b=0, c=1), builds a Math block with that operation.
static ov_obj_t math_operation_call(ov_obj_t self_in, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    // self_in is the member that was called, so the operation travels in the first parameter and
    // args holds just the caller's operands.
    return synthio_math_new(self_in, n_args, n_kw, args);
}

// The module name for this enumeration, handed over through the protocol slot of the type below.
static const kl_enum_info_t math_operation_enum_info = {(uint16_t)OV_QSTR_synthio};
// Written out in full where the other two enumerations use KL_DEFINE_ENUM_TYPE, because this type
// also has a call slot, which makes its members callable.
OV_DEFINE_CONST_OBJ_TYPE(synthio_math_operation_type, OV_QSTR_MathOperation, OV_TYPE_FLAG_NONE,
    print, kl_enum_print,
    call, math_operation_call,
    protocol, &math_operation_enum_info,
    locals_dict, &math_operation_locals);

// ---- Functions ----------------------------------------------------------------------------------------------

static ov_obj_t voct_to_hz_value(ov_float_t ctrl) {
    // One unit of ctrl is one octave, and 8372 Hz is the pitch at ctrl = 7. For example, ctrl =
    // 2.75 gives 2^-4.25 x 8372, about 440 Hz, and ctrl = 0 gives 8372 / 128, about 65.4 Hz.
    return ov_obj_new_float(powf(2.0f, ctrl - 7.0f) * 8372.0f);
}

static ov_obj_t synthio_voct_to_hz(ov_obj_t arg) {
    // The limits keep the result between about 0.03 Hz at -11 and 133952 Hz at 11; both ends are
    // accepted.
    ov_float_t ctrl = ov_arg_validate_obj_float_range(arg, -11, 11, OV_QSTR_ctrl);
    return voct_to_hz_value(ctrl);
}
static OV_DEFINE_CONST_FUN_OBJ_1(synthio_voct_to_hz_obj, synthio_voct_to_hz);

static ov_obj_t synthio_midi_to_hz(ov_obj_t arg) {
    // The note is taken as a float, so fractions between semitones work. No range is applied here,
    // unlike in synthio_voct_to_hz.
    ov_float_t note = ov_arg_validate_type_float(arg, OV_QSTR_note);
    // Twelve semitones make one octave, and the offset of 3 aligns the two scales. Note 69 becomes
    // 5.75 - 3 = 2.75, which is about 440 Hz; note 60 becomes 2, about 261.6 Hz.
    return voct_to_hz_value(note / 12.0f - 3.0f);
}
static OV_DEFINE_CONST_FUN_OBJ_1(synthio_midi_to_hz_obj, synthio_midi_to_hz);

// Assembles a big-endian number, the byte order of MIDI files, whatever the byte order of the
// processor. The casts come before the shifts so that a first byte of 0x80 or more does not
// overflow a signed int. The bytes 0, 0, 1, 2 give 258.
static uint32_t be32(const uint8_t *p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Shared exit for each malformed-file case. It leaves by raising, and the callers rely on that:
// they go on to use the data without another check.
static void invalid_midi_file(void) {
    ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), OV_QSTR_file);
}

// Reads exactly size bytes; false at the end of the file, OSError(EIO) on a read error.
static bool midi_read(ov_obj_t file, uint8_t *buf, uint32_t size) {
    int32_t n = audiocore_file_read(file, buf, size);
    // The sign is tested before the unsigned comparison below, since a cast would turn -1 into a
    // huge count and report a read error as a mere short file.
    if (n < 0) {
        ov_raise_OSError(5);
    }
    return (uint32_t)n == size;
}

// Parses a MIDI file with a single track: a 14-byte header, an 8-byte track header, then the track
// data. The data and the tick rate go to the MidiTrack constructor, which does the event handling.
static ov_obj_t synthio_from_file(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_file, ARG_sample_rate, ARG_waveform, ARG_envelope };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_file, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_sample_rate, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 11025}},
        {OV_QSTR_waveform, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_envelope, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t file = audiocore_binary_file(args[ARG_file].u_obj, false);
    // Reading starts at the beginning wherever the caller left the file position.
    if (audiocore_file_seek(file, 0, 0) < 0) {
        ov_raise_OSError(5);
    }
    // The fixed part of the header: the MThd tag, a header length of 6, format 0 and one track.
    // Files of another format or with more tracks fail the comparison. The last two of the 14
    // bytes hold the time division and are decoded separately.
    static const uint8_t header_start[12] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    uint8_t header[14];
    // The read is tested first, so the comparison never looks at a partly filled header.
    if (!midi_read(file, header, sizeof(header)) || memcmp(header, header_start, sizeof(header_start)) != 0) {
        invalid_midi_file();
    }
    uint32_t tempo;
    // The top bit selects the kind of time division. Both branches end in ticks per second, the
    // unit passed on as tempo.
    if (header[12] & 0x80) {
        // The high byte holds the frame rate as a negative number: 0xE7 is -25, so with 40 ticks
        // per frame the result is 25 x 40 = 1000 ticks per second.
        tempo = (uint32_t)(-(int8_t)header[12]) * header[13]; // frames per second x ticks per frame
    } else {
        // 120 beats per minute is two quarter notes per second, hence the factor 2. A division of
        // 480 gives 960 ticks per second.
        tempo = 2u * (((uint32_t)header[12] << 8) | header[13]); // ticks per quarter note at 120 bpm
    }
    // Keeps the value in 16 bits. The largest results are 2 x 32767 = 65534 here and 128 x 255 =
    // 32640 for frame-based files.
    tempo &= 0xFFFF;
    uint8_t track_header[8];
    // The track must follow the header directly; four tag bytes come first, then four bytes of
    // length.
    if (!midi_read(file, track_header, sizeof(track_header)) || memcmp(track_header, "MTrk", 4) != 0) {
        invalid_midi_file();
    }
    uint32_t length = be32(track_header + 4);
    // The buffer is sized by the length stored in the track header. If the file ends sooner, the
    // read below returns false and the file is rejected.
    ov_obj_t bytes = ov_obj_new_bytearray_of_zeros(length);
    ov_buffer_info_t info;
    // info.buf points at the storage of the bytearray, so the data is read straight into the
    // object that MidiTrack receives.
    ov_get_buffer_raise(bytes, &info, OV_BUFFER_READ);
    if (!midi_read(file, (uint8_t *)info.buf, length)) {
        invalid_midi_file();
    }
    // Two positional values come first, then three name and value pairs, which is what the counts
    // 2 and 3 in the call describe: 2 + 3 x 2 = 8 entries. Sample rate, waveform and envelope are
    // passed on unchecked, so their validation is left to the constructor.
    ov_obj_t track_args[] = {bytes, ov_obj_new_int(tempo), OV_OBJ_NEW_QSTR(OV_QSTR_sample_rate),
        ov_obj_new_int(args[ARG_sample_rate].u_int), OV_OBJ_NEW_QSTR(OV_QSTR_waveform), args[ARG_waveform].u_obj,
        OV_OBJ_NEW_QSTR(OV_QSTR_envelope), args[ARG_envelope].u_obj};
    return ov_call_function_n_kw(OV_OBJ_FROM_PTR(&synthio_miditrack_type), 2, 3, track_args);
}
// The 1 is the minimum number of positional arguments, the file.
static OV_DEFINE_CONST_FUN_OBJ_KW(synthio_from_file_obj, 1, synthio_from_file);

// Names visible in Python as attributes of synthio. The types come from several binding files,
// while waveform_max_length is a plain integer constant, so scripts can size their waveforms by
// it.
static const ov_rom_map_elem_t synthio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_synthio)},
    {OV_ROM_QSTR(OV_QSTR_Biquad), OV_ROM_PTR(&synthio_biquad_type_obj)},
    {OV_ROM_QSTR(OV_QSTR_Envelope), OV_ROM_PTR(&synthio_envelope_type_obj)},
    {OV_ROM_QSTR(OV_QSTR_EnvelopeState), OV_ROM_PTR(&synthio_envelope_state_type)},
    {OV_ROM_QSTR(OV_QSTR_FilterMode), OV_ROM_PTR(&synthio_filter_mode_type)},
    {OV_ROM_QSTR(OV_QSTR_LFO), OV_ROM_PTR(&synthio_lfo_type)},
    {OV_ROM_QSTR(OV_QSTR_Math), OV_ROM_PTR(&synthio_math_type)},
    {OV_ROM_QSTR(OV_QSTR_MathOperation), OV_ROM_PTR(&synthio_math_operation_type)},
    {OV_ROM_QSTR(OV_QSTR_MidiTrack), OV_ROM_PTR(&synthio_miditrack_type)},
    {OV_ROM_QSTR(OV_QSTR_Note), OV_ROM_PTR(&synthio_note_type)},
    {OV_ROM_QSTR(OV_QSTR_Synthesizer), OV_ROM_PTR(&synthio_synthesizer_type)},
    {OV_ROM_QSTR(OV_QSTR_from_file), OV_ROM_PTR(&synthio_from_file_obj)},
    {OV_ROM_QSTR(OV_QSTR_midi_to_hz), OV_ROM_PTR(&synthio_midi_to_hz_obj)},
    {OV_ROM_QSTR(OV_QSTR_voct_to_hz), OV_ROM_PTR(&synthio_voct_to_hz_obj)},
    {OV_ROM_QSTR(OV_QSTR_waveform_max_length), OV_ROM_INT(SYNTHIO_WAVEFORM_MAX_LENGTH)},
};
static OV_DEFINE_CONST_DICT(synthio_module_globals, synthio_module_globals_table);

// The cast drops const to fit the field type; the dictionary itself is a constant table.
const ov_obj_module_t ov_module_synthio = {{&ov_type_module}, (ov_obj_dict_t *)&synthio_module_globals};
