// The synthesizer core: block inputs and the global tick, the fixed-point helpers, envelopes,
// pitch bend, voice slots and one synthesis pass. Shared by Synthesizer, MidiTrack, the mixer
// and the effects.
#pragma once

#include <stdint.h>

#include "py/obj.h"
#include "shared-module/audiocore/__init__.h"

#define SYNTHIO_MAX_DUR (256)
#define SYNTHIO_MAX_POLYPHONY (12)
#define SYNTHIO_WAVEFORM_MAX_LENGTH (16384)

// ---- Block inputs -------------------------------------------------------------------------
// A parameter holding a float object or a block (LFO, Math, ...); read once per tick.
typedef struct {
    ov_obj_t obj;
} synthio_block_slot_t;

// First member of every block: the tick its cached value belongs to.
typedef struct {
    ov_obj_base_t base;
    uint8_t last_tick;
    ov_float_t value;
} synthio_block_base_t;

// Found through the type's protocol slot under OV_QSTR_synthio_block.
typedef struct {
    uint16_t name;
    ov_float_t (*tick)(ov_obj_t self);
} synthio_block_proto_t;

extern uint8_t synthio_global_tick;
extern ov_float_t synthio_global_rate_scale;
extern ov_float_t synthio_global_W_scale;

// Starts a new tick for a buffer of `frames` frames; producers call it before reading slots.
void shared_bindings_synthio_lfo_tick(uint32_t sample_rate, uint16_t frames);

// Stores a block as it is, None as 0.0, a number as a float; TypeError naming arg_name else.
void synthio_block_assign_slot(ov_obj_t obj, synthio_block_slot_t *slot, qstr arg_name);
bool synthio_block_assign_slot_maybe(ov_obj_t obj, synthio_block_slot_t *slot);
ov_float_t synthio_block_slot_get(synthio_block_slot_t *slot);
ov_float_t synthio_block_slot_get_limited(synthio_block_slot_t *slot, ov_float_t lo, ov_float_t hi);
int32_t synthio_block_slot_get_scaled(synthio_block_slot_t *slot, ov_float_t lo, ov_float_t hi);
// The proto of `obj` when it is a block, else null.
const synthio_block_proto_t *synthio_block_get_proto(ov_obj_t obj);

// ---- Fixed-point helpers ---------------------------------------------------------------------
// n >> shift rounding toward zero, limited to 16 bits.
static inline int16_t synthio_sat16(int32_t n, int shift) {
    if (shift > 31) {
        shift = 31;
    }
    if (n < 0) {
        n += (int32_t)(((uint32_t)1 << shift) - 1);
    }
    n >>= shift;
    if (n > 32767) {
        return 32767;
    }
    if (n < -32768) {
        return -32768;
    }
    return (int16_t)n;
}

// Compresses the range beyond +-28000 by scale/65536 (the mix of up to 12 voices).
static inline int16_t synthio_mix_down_sample(int32_t sample, int32_t scale) {
    int64_t s = sample;
    if (s > 28000) {
        s = 28000 + ((scale * (s - 28000)) >> 16);
    } else if (s < -28000) {
        s = -28000 + ((scale * (s + 28000)) >> 16);
    }
    return (int16_t)(uint16_t)(uint32_t)s;
}

// ---- Envelopes ---------------------------------------------------------------------------------
typedef enum {
    SYNTHIO_ENVELOPE_STATE_ATTACK,
    SYNTHIO_ENVELOPE_STATE_DECAY,
    SYNTHIO_ENVELOPE_STATE_SUSTAIN,
    SYNTHIO_ENVELOPE_STATE_RELEASE,
} envelope_state_e;

typedef struct {
    int16_t attack_step, decay_step, release_step; // level change per 256 frames
    uint16_t attack_level, sustain_level;          // Q15
} synthio_envelope_definition_t;

typedef struct {
    int16_t level;
    uint16_t substep; // frames not yet applied
    envelope_state_e state;
} synthio_envelope_state_t;

// The definition of `envelope` (None or an Envelope) at `sample_rate`; TypeError else.
void synthio_envelope_definition_set(synthio_envelope_definition_t *def, ov_obj_t envelope, uint32_t sample_rate);
void synthio_envelope_state_init(synthio_envelope_state_t *state, const synthio_envelope_definition_t *def);
void synthio_envelope_state_step(synthio_envelope_state_t *state, const synthio_envelope_definition_t *def, size_t n);
void synthio_envelope_state_attack(synthio_envelope_state_t *state, const synthio_envelope_definition_t *def);
void synthio_envelope_state_release(synthio_envelope_state_t *state, const synthio_envelope_definition_t *def);

// ---- Pitch ---------------------------------------------------------------------------------------
extern const uint16_t synthio_notes[12];
extern const uint16_t synthio_pitch_bend_table[13];
// f (Q16 Hz) bent by b octaves (Q15, within +-12).
int32_t synthio_bend(int32_t f, int32_t b);

// ---- Buffers of samples -----------------------------------------------------------------------
typedef struct {
    const int16_t *buf;
    uint32_t len; // samples
} synthio_waveform_t;

// Checks that `obj` is None or an "h" buffer of 2-16384 samples (errors name `what`).
void synthio_waveform_parse(ov_obj_t obj, synthio_waveform_t *out, qstr what);

// ---- Voices and the synthesizer record -----------------------------------------------------------
typedef struct {
    uint16_t dur; // frames still to produce before the next event
    ov_obj_t note_obj[SYNTHIO_MAX_POLYPHONY];
} synthio_midi_span_t;

typedef struct {
    audiosample_base_t base;
    int16_t *buffers[2];
    uint16_t buffer_length; // bytes per output buffer
    uint16_t last_buffer_length;
    uint8_t other_channel, buffer_index, other_buffer_index;
    synthio_waveform_t waveform_bufinfo;
    synthio_envelope_definition_t global_envelope_definition;
    ov_obj_t waveform_obj, filter_obj, envelope_obj;
    synthio_midi_span_t span;
    uint32_t accum[SYNTHIO_MAX_POLYPHONY];
    uint32_t ring_accum[SYNTHIO_MAX_POLYPHONY];
    synthio_envelope_state_t envelope_state[SYNTHIO_MAX_POLYPHONY];
} synthio_synth_t;

// Sets up the record (buffers from the heap); raises on a bad channel count or waveform.
void synthio_synth_init(synthio_synth_t *synth, uint32_t sample_rate, int channel_count, ov_obj_t waveform_obj,
    ov_obj_t envelope_obj);
void synthio_synth_deinit(synthio_synth_t *synth);
bool synthio_synth_deinited(const synthio_synth_t *synth);
void synthio_synth_envelope_set(synthio_synth_t *synth, ov_obj_t envelope_obj);
// Plays one pass of min(span.dur, 256) frames into the next output buffer.
void synthio_synth_synthesize(synthio_synth_t *synth, uint8_t **buffer, uint32_t *buffer_length, uint8_t channel);
void synthio_synth_reset_buffer(synthio_synth_t *synth, bool single_channel_output, uint8_t channel);

// Slot index of `note` (int by value, else by identity), -1 when absent. For None: a free slot,
// else the quietest releasing slot.
int synthio_span_find_slot(synthio_synth_t *synth, ov_obj_t note);
void synthio_span_change_note(synthio_synth_t *synth, ov_obj_t old_note, ov_obj_t new_note);
// The definition that applies to the note in `slot`.
const synthio_envelope_definition_t *synthio_synth_slot_envelope(synthio_synth_t *synth, int slot);
bool synthio_synth_note_info(synthio_synth_t *synth, ov_obj_t note, envelope_state_e *state, int16_t *level);

// Presses or releases a MIDI note number without range checks (the MIDI track reads them).
void synthio_synth_press_int(synthio_synth_t *synth, int note);
void synthio_synth_release_int(synthio_synth_t *synth, int note);
