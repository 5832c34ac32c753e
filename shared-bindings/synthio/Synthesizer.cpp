// synthio.Synthesizer(*, sample_rate=11025, channel_count=1, waveform=None, envelope=None):
// pressing and releasing notes, the held notes and their envelope states.
#include "py/runtime.h"
#include "shared-bindings/audiocore/__init__.h"
#include "shared-bindings/synthio/LFO.h"
#include "shared-bindings/synthio/Note.h"
#include "shared-bindings/synthio/Synthesizer.h"
#include "shared-bindings/synthio/__init__.h"

// Gives Python a synthesizer that is an audio sample and can be played while notes come and go.
// Press, release and change all walk their arguments one item at a time and end in
// synthio_span_change_note, which updates the note slots of the shared synth state. The pressed
// list and note_info read those slots and their envelope states back. Audio is pulled separately,
// through the two functions in this table.
static const audiosample_p_t synthesizer_proto = {
    OV_QSTR_protocol_audiosample,
    synthio_synthesizer_reset_buffer,
    synthio_synthesizer_get_buffer,
};

static ov_obj_t synthesizer_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_sample_rate, ARG_channel_count, ARG_waveform, ARG_envelope };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_sample_rate, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 11025}},
        {OV_QSTR_channel_count, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 1}},
        {OV_QSTR_waveform, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
        {OV_QSTR_envelope, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    synthio_synthesizer_obj_t *self = ov_obj_malloc(synthio_synthesizer_obj_t, type);
    // A fresh list for each synthesizer. The blocks property returns this same list, so Python
    // edits it in place, and with no setter the list itself cannot be replaced.
    self->blocks = ov_obj_new_list(0, nullptr);
    // Checked while still signed, so zero and negative rates are refused before the cast to
    // uint32_t.
    ov_int_t sample_rate = ov_arg_validate_int_min(args[ARG_sample_rate].u_int, 1, OV_QSTR_sample_rate);
    synthio_synth_init(&self->synth, (uint32_t)sample_rate, (int)args[ARG_channel_count].u_int, args[ARG_waveform].u_obj,
        args[ARG_envelope].u_obj);
    return OV_OBJ_FROM_PTR(self);
}

static synthio_synthesizer_obj_t *check(ov_obj_t self_in) {
    return (synthio_synthesizer_obj_t *)audiosample_check(self_in);
}

// Tells one note from a collection. A Note object or an integer is handled directly; anything else
// is treated as an iterable.
static bool is_single_note(ov_obj_t arg) {
    return ov_obj_is_int(arg) || ov_obj_is_type(arg, &synthio_note_type);
}

// Validates the note, brings it into the form kept in the slots and adds it. A Note object is
// first started with this synthesizer's sample rate, a step that plain integers do not need.
static void press_one(synthio_synthesizer_obj_t *self, ov_obj_t note) {
    synthio_validate_note(note);
    if (ov_obj_is_type(note, &synthio_note_type)) {
        synthio_note_start((synthio_note_obj_t *)OV_OBJ_TO_PTR(note), (int32_t)self->synth.base.sample_rate);
    } else {
        // Rebuilt as a small integer so that press, release and note_info all pass the same
        // representation of a given number.
        note = OV_OBJ_NEW_SMALL_INT(ov_obj_get_int(note));
    }
    // The arguments are the old note and the new one. None as the old note means a pure press;
    // release_one passes None as the new note instead.
    synthio_span_change_note(&self->synth, ov_const_none, note);
}

static void release_one(synthio_synthesizer_obj_t *self, ov_obj_t note) {
    synthio_validate_note(note);
    if (!ov_obj_is_type(note, &synthio_note_type)) {
        note = OV_OBJ_NEW_SMALL_INT(ov_obj_get_int(note));
    }
    synthio_span_change_note(&self->synth, note, ov_const_none);
}

// Applies fn to one note or to each note of an iterable.
static void for_each_note(synthio_synthesizer_obj_t *self, ov_obj_t arg,
    void (*fn)(synthio_synthesizer_obj_t *, ov_obj_t)) {
    // Needed before iterating, since an integer or a Note is a single item and not a collection.
    if (is_single_note(arg)) {
        fn(self, arg);
        return;
    }
    // Provides storage for the iterator, so it must stay in scope until the loop has ended.
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(arg, &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        // Items take effect as they are read. If the third of four notes raises, the first two
        // stay applied and the fourth is never reached.
        fn(self, item);
    }
}

static void retrigger_one(synthio_synthesizer_obj_t *self, ov_obj_t lfo) {
    (void)self;
    // Each item is checked just before it is reset, so LFOs that come ahead of a wrong item have
    // already been rewound.
    ov_arg_validate_type(lfo, &synthio_lfo_type, OV_QSTR_retrigger);
    ((synthio_lfo_obj_t *)OV_OBJ_TO_PTR(lfo))->accum = 0.0f;
}

// Has its own loop because the single-item test differs: here it is an LFO, where for_each_note
// looks for an integer or a Note.
static void retrigger_all(synthio_synthesizer_obj_t *self, ov_obj_t arg) {
    if (ov_obj_is_type(arg, &synthio_lfo_type)) {
        retrigger_one(self, arg);
        return;
    }
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(arg, &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        retrigger_one(self, item);
    }
}

static ov_obj_t synthesizer_press(ov_obj_t self_in, ov_obj_t notes) {
    for_each_note(check(self_in), notes, press_one);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(synthesizer_press_obj, synthesizer_press);

static ov_obj_t synthesizer_release(ov_obj_t self_in, ov_obj_t notes) {
    for_each_note(check(self_in), notes, release_one);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(synthesizer_release_obj, synthesizer_release);

// Serves as both change and release_then_press in the table below. All three arguments are
// optional, and the empty tuple defaults simply give their loops nothing to do.
static ov_obj_t synthesizer_change(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_release, ARG_press, ARG_retrigger };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_release, OV_ARG_OBJ, {.u_rom_obj = ov_const_empty_tuple}},
        {OV_QSTR_press, OV_ARG_OBJ, {.u_rom_obj = ov_const_empty_tuple}},
        {OV_QSTR_retrigger, OV_ARG_OBJ, {.u_rom_obj = ov_const_empty_tuple}},
    };
    synthio_synthesizer_obj_t *self = check(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // Skips self, which is pos_args[0], so the first value from the caller lands in release.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Releases come before presses, so a note named in both is released and then pressed again
    // within one call. In the opposite order it would end up released.
    for_each_note(self, args[ARG_release].u_obj, release_one);
    for_each_note(self, args[ARG_press].u_obj, press_one);
    retrigger_all(self, args[ARG_retrigger].u_obj);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(synthesizer_change_obj, 1, synthesizer_change);

static void release_all(synthio_synthesizer_obj_t *self) {
    for (int i = 0; i < SYNTHIO_MAX_POLYPHONY; i++) {
        // Copied to a local before the call below, which may alter the slot it came from. Empty
        // slots hold None and are skipped; notes already in their release phase are passed on
        // again.
        ov_obj_t note = self->synth.span.note_obj[i];
        if (note != ov_const_none) {
            synthio_span_change_note(&self->synth, note, ov_const_none);
        }
    }
}

static ov_obj_t synthesizer_release_all(ov_obj_t self_in) {
    release_all(check(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(synthesizer_release_all_obj, synthesizer_release_all);

static ov_obj_t synthesizer_release_all_then_press(ov_obj_t self_in, ov_obj_t press) {
    synthio_synthesizer_obj_t *self = check(self_in);
    // Releases first, as in synthesizer_change, so the newly pressed notes are not caught by the
    // release.
    release_all(self);
    for_each_note(self, press, press_one);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(synthesizer_release_all_then_press_obj, synthesizer_release_all_then_press);

static ov_obj_t synthesizer_deinit(ov_obj_t self_in) {
    // Converts self without check, which the other methods go through.
    synthio_synthesizer_obj_t *self = (synthio_synthesizer_obj_t *)OV_OBJ_TO_PTR(self_in);
    synthio_synth_deinit(&self->synth);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(synthesizer_deinit_obj, synthesizer_deinit);

static ov_obj_t synthesizer_get_envelope(ov_obj_t self_in) {
    return check(self_in)->synth.envelope_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_1(synthesizer_get_envelope_obj, synthesizer_get_envelope);
static ov_obj_t synthesizer_set_envelope(ov_obj_t self_in, ov_obj_t envelope) {
    synthio_synth_envelope_set(&check(self_in)->synth, envelope);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(synthesizer_set_envelope_obj, synthesizer_set_envelope);
static OV_PROPERTY_GETSET(synthesizer_envelope_obj, (ov_rom_obj_t)&synthesizer_get_envelope_obj,
    (ov_rom_obj_t)&synthesizer_set_envelope_obj);

static ov_obj_t synthesizer_get_pressed(ov_obj_t self_in) {
    synthio_synthesizer_obj_t *self = check(self_in);
    // One place per slot, so n cannot exceed the array. Only the first n entries are ever written
    // or copied into the tuple.
    ov_obj_t held[SYNTHIO_MAX_POLYPHONY];
    size_t n = 0;
    for (int i = 0; i < SYNTHIO_MAX_POLYPHONY; i++) {
        ov_obj_t note = self->synth.span.note_obj[i];
        // A released note can still occupy its slot while its envelope fades, so an occupied slot
        // alone does not mean the note is held.
        if (note != ov_const_none && self->synth.envelope_state[i].state != SYNTHIO_ENVELOPE_STATE_RELEASE) {
            held[n++] = note;
        }
    }
    return ov_obj_new_tuple(n, held);
}
static OV_DEFINE_CONST_FUN_OBJ_1(synthesizer_get_pressed_obj, synthesizer_get_pressed);
static OV_PROPERTY_GETTER(synthesizer_pressed_obj, (ov_rom_obj_t)&synthesizer_get_pressed_obj);

static ov_obj_t synthesizer_note_info(ov_obj_t self_in, ov_obj_t note) {
    synthio_synthesizer_obj_t *self = check(self_in);
    envelope_state_e state;
    int16_t level;
    // The answer for a note that is not found: None for the state and 0.0 for the level.
    ov_obj_t items[2] = {ov_const_none, ov_obj_new_float(0.0f)};
    if (ov_obj_is_int(note)) {
        note = OV_OBJ_NEW_SMALL_INT(ov_obj_get_int(note));
    }
    // state and level have no initial values and may be read only when this returns true.
    if (synthio_synth_note_info(&self->synth, note, &state, &level)) {
        items[0] = synthio_envelope_state_member(state);
        // Scales the 16-bit level so that 32767 becomes 1.0; a level of 16384 gives about 0.5.
        items[1] = ov_obj_new_float((ov_float_t)level / 32767.0f);
    }
    return ov_obj_new_tuple(2, items);
}
static OV_DEFINE_CONST_FUN_OBJ_2(synthesizer_note_info_obj, synthesizer_note_info);

static ov_obj_t synthesizer_get_blocks(ov_obj_t self_in) {
    return check(self_in)->blocks;
}
static OV_DEFINE_CONST_FUN_OBJ_1(synthesizer_get_blocks_obj, synthesizer_get_blocks);
static OV_PROPERTY_GETTER(synthesizer_blocks_obj, (ov_rom_obj_t)&synthesizer_get_blocks_obj);

static const ov_rom_map_elem_t synthesizer_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_press), OV_ROM_PTR(&synthesizer_press_obj)},
    {OV_ROM_QSTR(OV_QSTR_release), OV_ROM_PTR(&synthesizer_release_obj)},
    {OV_ROM_QSTR(OV_QSTR_change), OV_ROM_PTR(&synthesizer_change_obj)},
    {OV_ROM_QSTR(OV_QSTR_release_then_press), OV_ROM_PTR(&synthesizer_change_obj)},
    {OV_ROM_QSTR(OV_QSTR_release_all), OV_ROM_PTR(&synthesizer_release_all_obj)},
    {OV_ROM_QSTR(OV_QSTR_release_all_then_press), OV_ROM_PTR(&synthesizer_release_all_then_press_obj)},
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&synthesizer_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR_envelope), OV_ROM_PTR(&synthesizer_envelope_obj)},
    {OV_ROM_QSTR(OV_QSTR_max_polyphony), OV_ROM_INT(SYNTHIO_MAX_POLYPHONY)},
    {OV_ROM_QSTR(OV_QSTR_pressed), OV_ROM_PTR(&synthesizer_pressed_obj)},
    {OV_ROM_QSTR(OV_QSTR_note_info), OV_ROM_PTR(&synthesizer_note_info_obj)},
    {OV_ROM_QSTR(OV_QSTR_blocks), OV_ROM_PTR(&synthesizer_blocks_obj)},
    AUDIOSAMPLE_FIELDS,
};
static OV_DEFINE_CONST_DICT(synthesizer_locals_dict, synthesizer_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(synthio_synthesizer_type, OV_QSTR_Synthesizer, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, synthesizer_make_new,
    protocol, &synthesizer_proto,
    locals_dict, &synthesizer_locals_dict);
