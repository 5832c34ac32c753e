// The synthesizer core: block slots and the global tick, envelopes, pitch bend, voice slots and
// one synthesis pass over the 12 slots. All per-sample work is integer.
#include "shared-module/synthio/__init__.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "py/runtime.h"
#include "shared-bindings/synthio/__init__.h"
#include "shared-module/synthio/Note.h"

// Shared by all synthesizers and blocks. The tick is compared for equality alone, so it may wrap
// from 255 to 0. The two scales belong to the pass that set them last.
uint8_t synthio_global_tick;
ov_float_t synthio_global_rate_scale;
ov_float_t synthio_global_W_scale;

// Whole hertz for MIDI notes 120 to 131. Lower octaves come from shifting: A, at index 9, is
// 14080, and five octaves down it is 440.
const uint16_t synthio_notes[12] = {8372, 8870, 9397, 9956, 10548, 11175, 11840, 12544, 13290, 14080, 14917, 15804};
// Entry i is the rise above 1.0, in Q15, of i semitones: 0 for none, 32768 for a full octave. The
// thirteenth entry lets synthio_bend read i + 1 for the last semitone.
const uint16_t synthio_pitch_bend_table[13] = {
    0, 1948, 4013, 6200, 8517, 10972, 13573, 16329, 19248, 22341, 25618, 29090, 32768};

// The sound of a voice when neither its note nor the synthesizer has a waveform.
static const int16_t square_wave[2] = {-32768, 32767};

// ---- Block slots and the tick -------------------------------------------------------------------

void shared_bindings_synthio_lfo_tick(uint32_t sample_rate, uint16_t frames) {
    ov_float_t recip = 1.0f / (ov_float_t)sample_rate;
    // The length of a pass in seconds, by which an LFO multiplies its rate: 256 frames at 48000
    // are about 0.00533. The next value turns hertz into radians per sample for the filter.
    synthio_global_rate_scale = (ov_float_t)frames * recip;
    synthio_global_W_scale = recip * 6.2831855f;
    // From here on, blocks evaluated in the previous tick count as outdated and compute anew when
    // next read.
    synthio_global_tick++;
}

// A null result is how the callers tell a plain value from a block. Small integers and the null
// object are sorted out before the type look-up.
const synthio_block_proto_t *synthio_block_get_proto(ov_obj_t obj) {
    if (!ov_obj_is_obj(obj) || obj == OV_OBJ_NULL) {
        return nullptr;
    }
    return (const synthio_block_proto_t *)ov_proto_get(OV_QSTR_synthio_block, obj);
}

// Leaves the slot holding either a block or a float object, which are the two cases
// synthio_block_slot_get expects. None becomes 0.0 and numbers are converted once here. On false
// the slot is unchanged.
bool synthio_block_assign_slot_maybe(ov_obj_t obj, synthio_block_slot_t *slot) {
    if (synthio_block_get_proto(obj) != nullptr) {
        slot->obj = obj;
        return true;
    }
    ov_float_t value = 0.0f;
    if (obj != ov_const_none && !ov_obj_get_float_maybe(obj, &value)) {
        return false;
    }
    slot->obj = ov_obj_new_float(value);
    return true;
}

void synthio_block_assign_slot(ov_obj_t obj, synthio_block_slot_t *slot, qstr arg_name) {
    if (!synthio_block_assign_slot_maybe(obj, slot)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)OV_QSTR_BlockInput,
            (qstr)ov_obj_get_type_qstr(obj));
    }
}

// Evaluates a block on its first read in a tick and returns the stored value after that. Two notes
// sharing one LFO therefore see the same value and advance its phase once.
ov_float_t synthio_block_slot_get(synthio_block_slot_t *slot) {
    ov_obj_t obj = slot->obj;
    if (ov_obj_is_float(obj)) {
        return ov_obj_float_get(obj);
    }
    const synthio_block_proto_t *proto = synthio_block_get_proto(obj);
    if (proto == nullptr) {
        return 0.0f;
    }
    synthio_block_base_t *block = (synthio_block_base_t *)OV_OBJ_TO_PTR(obj);
    if (block->last_tick == synthio_global_tick) {
        return block->value;
    }
    // Marked before computing, so a cycle of blocks ends here with the previous value.
    block->last_tick = synthio_global_tick;
    ov_float_t value = proto->tick(obj);
    block->value = value;
    return value;
}

// NaN fails both comparisons and comes back as it is, so callers that convert to an integer must
// test for it.
ov_float_t synthio_block_slot_get_limited(synthio_block_slot_t *slot, ov_float_t lo, ov_float_t hi) {
    ov_float_t value = synthio_block_slot_get(slot);
    if (value < lo) {
        return lo;
    }
    if (value > hi) {
        return hi;
    }
    return value;
}

int32_t synthio_block_slot_get_scaled(synthio_block_slot_t *slot, ov_float_t lo, ov_float_t hi) {
    ov_float_t value = synthio_block_slot_get_limited(slot, lo, hi);
    if (value != value) {
        return 0; // NaN has no integer
    }
    // Scaling after the limit bounds the integer: a range of -12 to 12 gives at most 393216 either
    // way.
    return (int32_t)roundf(value * 32768.0f);
}

// ---- Envelopes ------------------------------------------------------------------------------------

static int16_t envelope_rate(uint32_t sample_rate, ov_float_t time, int difference) {
    // The number of frames the change should take.
    ov_float_t n = roundf((ov_float_t)sample_rate * time);
    // Written as a negation so that NaN also lands here, along with times shorter than a frame:
    // the full range is then crossed in one step.
    if (!(n >= 1.0f)) {
        return 32767;
    }
    // 4294967040 is the largest float below 2^32; converting anything larger to uint32_t would be
    // undefined.
    uint32_t frames = n >= 4294967040.0f ? UINT32_MAX : (uint32_t)n;
    // The change of level per 256 frames. For 0.1 s at 48000 and a difference of 32767, that is
    // 32767 * 256 / 4800 = 1747.
    uint32_t r = ((uint32_t)abs(difference) * 256u) / frames;
    // At least 1, or a very long envelope would never move.
    if (r < 1) {
        r = 1;
    } else if (r > 32767) {
        r = 32767;
    }
    return (int16_t)(difference < 0 ? -(int32_t)r : (int32_t)r);
}

void synthio_envelope_definition_set(synthio_envelope_definition_t *def, ov_obj_t envelope, uint32_t sample_rate) {
    if (envelope == ov_const_none) {
        // Without an envelope a note reaches full level in its first step and falls silent in one
        // step after release.
        def->attack_level = 32767;
        def->sustain_level = 32767;
        def->attack_step = 32767;
        def->decay_step = -32767;
        def->release_step = -32767;
        return;
    }
    ov_arg_validate_type(envelope, &synthio_envelope_type_obj, OV_QSTR_envelope);
    const ov_obj_tuple_t *fields = (const ov_obj_tuple_t *)OV_OBJ_TO_PTR(envelope);
    ov_float_t attack_time = ov_obj_get_float(fields->items[0]);
    ov_float_t decay_time = ov_obj_get_float(fields->items[1]);
    ov_float_t release_time = ov_obj_get_float(fields->items[2]);
    ov_float_t attack_level = ov_obj_get_float(fields->items[3]);
    ov_float_t sustain_level = ov_obj_get_float(fields->items[4]);

    def->attack_level = (uint16_t)(int)(attack_level * 32767.0f);
    // The sustain level is a fraction of the attack level: attack 0.8 and sustain 0.5 give 26213
    // and 13106.
    def->sustain_level = (uint16_t)(int)(sustain_level * 32767.0f * attack_level);
    def->attack_step = envelope_rate(sample_rate, attack_time, def->attack_level);
    // The rate comes out positive for a fall, so it is negated into a downward step.
    def->decay_step = (int16_t)-envelope_rate(sample_rate, decay_time, def->attack_level - def->sustain_level);
    // Release time is measured from the sustain level. When that is 0, the attack level stands in,
    // as a difference of 0 would give the slowest step of 1.
    def->release_step = (int16_t)-envelope_rate(sample_rate, release_time,
        def->sustain_level ? def->sustain_level : def->attack_level);
}

void synthio_envelope_state_init(synthio_envelope_state_t *state, const synthio_envelope_definition_t *def) {
    state->level = 0;
    state->substep = 0;
    state->state = SYNTHIO_ENVELOPE_STATE_ATTACK;
    // Takes the first step at once, because synthio_synth_synthesize regards a voice at level 0 as
    // finished and would free its slot before it sounded.
    synthio_envelope_state_step(state, def, SYNTHIO_MAX_DUR);
}

void synthio_envelope_state_step(synthio_envelope_state_t *state, const synthio_envelope_definition_t *def, size_t n) {
    // Counts frames and moves the level once per 256, keeping the remainder, so short passes of a
    // MIDI track do not speed the envelope up. After 100 and then 200 frames, one step is taken
    // and 44 frames carry over.
    state->substep = (uint16_t)(state->substep + n);
    while (state->substep >= SYNTHIO_MAX_DUR) {
        state->substep -= SYNTHIO_MAX_DUR;
        int32_t level = state->level;
        switch (state->state) {
            case SYNTHIO_ENVELOPE_STATE_ATTACK:
                level += def->attack_step;
                if (level >= (int32_t)def->attack_level) {
                    // An overshoot is cut to the target level, and the next stage begins with the
                    // following step.
                    level = def->attack_level;
                    state->state = SYNTHIO_ENVELOPE_STATE_DECAY;
                }
                break;
            case SYNTHIO_ENVELOPE_STATE_DECAY:
                level += def->decay_step;
                if (level <= (int32_t)def->sustain_level) {
                    level = def->sustain_level;
                    state->state = SYNTHIO_ENVELOPE_STATE_SUSTAIN;
                }
                break;
            case SYNTHIO_ENVELOPE_STATE_SUSTAIN:
                // Holds until synthio_envelope_state_release changes the stage.
                break;
            case SYNTHIO_ENVELOPE_STATE_RELEASE:
                level += def->release_step;
                // Stopping at 0 marks the voice as finished; the next pass then frees its slot.
                if (level < 0) {
                    level = 0;
                }
                break;
        }
        state->level = (int16_t)level;
    }
}

void synthio_envelope_state_attack(synthio_envelope_state_t *state, const synthio_envelope_definition_t *def) {
    (void)def;
    // The level is kept, so pressing a sounding note again climbs from where it is instead of
    // dropping to 0 first.
    state->state = SYNTHIO_ENVELOPE_STATE_ATTACK;
}

void synthio_envelope_state_release(synthio_envelope_state_t *state, const synthio_envelope_definition_t *def) {
    (void)def;
    // The fall starts from the current level, even in the middle of the attack.
    state->state = SYNTHIO_ENVELOPE_STATE_RELEASE;
}

// ---- Pitch --------------------------------------------------------------------------------------------

int32_t synthio_bend(int32_t f, int32_t b) {
    // b is in octaves in Q15. Its fraction times 24 puts the semitone, 0 to 11, in the upper 16
    // bits and the position between two semitones in the lower 16.
    uint32_t frac = ((uint32_t)b & 0x7FFF) * 24;
    uint32_t i = frac >> 16;
    uint32_t t = frac & 0xFFFF;
    // Interpolates between two table entries to a factor from 1 to 2 in Q15. Half an octave, b =
    // 16384, gives i = 6, t = 0 and 46340, about 1.414.
    uint32_t mult = ((t * synthio_pitch_bend_table[i + 1] + synthio_pitch_bend_table[i] * (65535 - t)) >> 16) + 32768;
    // Whole octaves become a change of shift. The right shift rounds down, so b = -32768 gives
    // shift 16 and a factor of 1, which halves f.
    int shift = 15 - (b >> 15);
    // Needs 64 bits: f can take up 31 bits and mult more than 15.
    int64_t product = (int64_t)f * mult;
    return (int32_t)(uint32_t)(uint64_t)(shift >= 0 ? product >> shift : product << -shift);
}

// ---- Waveforms ------------------------------------------------------------------------------------------

void synthio_waveform_parse(ov_obj_t obj, synthio_waveform_t *out, qstr what) {
    if (obj == ov_const_none) {
        // A null buffer tells the users of this record to fall back on a default or go without a
        // waveform.
        out->buf = nullptr;
        out->len = 0;
        return;
    }
    ov_buffer_info_t info;
    ov_get_buffer_raise(obj, &info, OV_BUFFER_READ);
    if (info.typecode != 'h') {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be array of type 'h'"), what);
    }
    // From bytes to samples, which is the unit of the limits and of len.
    size_t len = info.len / sizeof(int16_t);
    ov_arg_validate_length_range(len, 2, SYNTHIO_WAVEFORM_MAX_LENGTH, what);
    // The samples are not copied, so the owner of this record must also keep the object, as
    // synth->waveform_obj does.
    out->buf = (const int16_t *)info.buf;
    out->len = (uint32_t)len;
}

// ---- The synthesizer record -------------------------------------------------------------------------------

void synthio_synth_init(synthio_synth_t *synth, uint32_t sample_rate, int channel_count, ov_obj_t waveform_obj,
    ov_obj_t envelope_obj) {
    ov_arg_validate_int_range(channel_count, 1, 2, OV_QSTR_channel_count);
    // Synthesis divides by the rate.
    ov_arg_validate_int_min((ov_int_t)sample_rate, 1, OV_QSTR_sample_rate);
    synthio_waveform_parse(waveform_obj, &synth->waveform_bufinfo, OV_QSTR_waveform);
    synth->waveform_obj = waveform_obj;
    synth->filter_obj = ov_const_none;
    synth->envelope_obj = ov_const_none;
    // In bytes: 256 stereo frames take 1024.
    synth->buffer_length = (uint16_t)(SYNTHIO_MAX_DUR * channel_count * sizeof(int16_t));
    // Two buffers take turns, so the one handed out last is not overwritten by the next pass.
    synth->buffers[0] = (int16_t *)m_malloc_without_collect(synth->buffer_length);
    synth->buffers[1] = (int16_t *)m_malloc_without_collect(synth->buffer_length);
    synth->last_buffer_length = 0;
    synth->buffer_index = 0;
    synth->other_buffer_index = 0;
    // 255 matches no channel, so the first request computes a pass instead of returning a second
    // half that does not exist.
    synth->other_channel = 255;
    synth->base.sample_rate = sample_rate;
    synth->base.bits_per_sample = 16;
    synth->base.samples_signed = true;
    synth->base.single_buffer = false;
    synth->base.max_buffer_length = synth->buffer_length;
    synth->span.dur = 0;
    for (int i = 0; i < SYNTHIO_MAX_POLYPHONY; i++) {
        synth->span.note_obj[i] = ov_const_none;
        synth->accum[i] = 0;
        synth->ring_accum[i] = 0;
        synth->envelope_state[i] = {0, 0, SYNTHIO_ENVELOPE_STATE_ATTACK};
    }
    // Comes after the sample rate is stored, because the envelope steps are derived from it.
    synthio_synth_envelope_set(synth, envelope_obj);
    // Last: a record with a channel count is a live sample.
    synth->base.channel_count = (uint8_t)channel_count;
}

void synthio_synth_deinit(synthio_synth_t *synth) {
    synth->buffers[0] = nullptr;
    synth->buffers[1] = nullptr;
    audiosample_mark_deinit(&synth->base);
}

bool synthio_synth_deinited(const synthio_synth_t *synth) {
    return audiosample_deinited(&synth->base);
}

void synthio_synth_envelope_set(synthio_synth_t *synth, ov_obj_t envelope_obj) {
    // The definition is read afresh at each step, so sounding voices that use it follow the change
    // at once. The object is stored afterwards, so an envelope that raises leaves the old one
    // there.
    synthio_envelope_definition_set(&synth->global_envelope_definition, envelope_obj, synth->base.sample_rate);
    synth->envelope_obj = envelope_obj;
}

void synthio_synth_reset_buffer(synthio_synth_t *synth, bool single_channel_output, uint8_t channel) {
    if (single_channel_output && channel == 1) {
        return;
    }
    // Drops the half of the last pass still waiting for the other channel, so the next request
    // starts a new pass.
    synth->other_channel = 255;
}

static bool is_note(ov_obj_t note) {
    return ov_obj_is_type(note, &synthio_note_type);
}

// A note's own envelope wins; integer notes and notes without one use the synthesizer's. The
// pointer leads into the live record, not to a copy.
static const synthio_envelope_definition_t *note_envelope(synthio_synth_t *synth, ov_obj_t note) {
    if (is_note(note)) {
        synthio_note_obj_t *n = (synthio_note_obj_t *)OV_OBJ_TO_PTR(note);
        if (n->envelope_obj != ov_const_none) {
            return &n->envelope_def;
        }
    }
    return &synth->global_envelope_definition;
}

const synthio_envelope_definition_t *synthio_synth_slot_envelope(synthio_synth_t *synth, int slot) {
    return note_envelope(synth, synth->span.note_obj[slot]);
}

// Finds the slot playing a note, or -1. Searching for None has a second meaning: it finds a free
// slot or, failing that, one that may be taken over.
int synthio_span_find_slot(synthio_synth_t *synth, ov_obj_t note) {
    for (int i = 0; i < SYNTHIO_MAX_POLYPHONY; i++) {
        if (synth->span.note_obj[i] == note) {
            return i;
        }
    }
    if (note != ov_const_none) {
        return -1;
    }
    // No free slot: steal the quietest releasing one.
    int found = -1;
    int16_t lowest = INT16_MAX;
    for (int i = 0; i < SYNTHIO_MAX_POLYPHONY; i++) {
        const synthio_envelope_state_t *st = &synth->envelope_state[i];
        // The test for found < 0 admits a releasing voice at full level, which is not below the
        // starting value. Voices not yet released are left alone, so with all 12 held the search
        // gives -1.
        if (st->state == SYNTHIO_ENVELOPE_STATE_RELEASE && (found < 0 || st->level < lowest)) {
            found = i;
            lowest = st->level;
        }
    }
    return found;
}

// One routine presses, releases and replaces. None as the old note presses the new one in a free
// or stolen slot, None as the new note releases the old one, and two notes swap within one slot.
void synthio_span_change_note(synthio_synth_t *synth, ov_obj_t old_note, ov_obj_t new_note) {
    if (new_note != ov_const_none) {
        // A note already sounding restarts its attack in its own slot, so a note does not take up
        // two voices.
        int slot = synthio_span_find_slot(synth, new_note);
        if (slot >= 0) {
            synthio_envelope_state_attack(&synth->envelope_state[slot], synthio_synth_slot_envelope(synth, slot));
            return;
        }
    }
    int slot = synthio_span_find_slot(synth, old_note);
    // Either the note to release or replace is not sounding, or no voice can be taken over; the
    // request is then dropped without an error.
    if (slot < 0) {
        return;
    }
    if (new_note == ov_const_none) {
        synthio_envelope_state_release(&synth->envelope_state[slot], synthio_synth_slot_envelope(synth, slot));
        return;
    }
    // The playback thread may look at this slot at any moment: the phase and envelope are in
    // place before the note appears (until then it sees the old note at the new level).
    synthio_envelope_state_t st;
    synthio_envelope_state_init(&st, note_envelope(synth, new_note));
    synth->accum[slot] = 0;
    synth->envelope_state[slot] = st;
    synth->span.note_obj[slot] = new_note;
}

bool synthio_synth_note_info(synthio_synth_t *synth, ov_obj_t note, envelope_state_e *state, int16_t *level) {
    // A search for None would return an empty or releasing slot, which is no note's state.
    if (note == ov_const_none) {
        return false;
    }
    int slot = synthio_span_find_slot(synth, note);
    if (slot < 0) {
        return false;
    }
    *state = synth->envelope_state[slot].state;
    *level = synth->envelope_state[slot].level;
    return true;
}

void synthio_synth_press_int(synthio_synth_t *synth, int note) {
    synthio_span_change_note(synth, ov_const_none, OV_OBJ_NEW_SMALL_INT(note));
}

void synthio_synth_release_int(synthio_synth_t *synth, int note) {
    synthio_span_change_note(synth, OV_OBJ_NEW_SMALL_INT(note), ov_const_none);
}

// ---- One pass ---------------------------------------------------------------------------------------------

// Loop bounds [start, end) of a waveform from its two slots.
static void loop_bounds(synthio_block_slot_t *start_slot, synthio_block_slot_t *end_slot, uint32_t len,
    uint32_t *start, uint32_t *end) {
    // Start is held to the last sample and end to at least one past start, so the loop holds one
    // sample or more. With 100 samples and a start of 150, the bounds are 99 and 100. NaN selects
    // the whole-table value.
    ov_float_t s = synthio_block_slot_get_limited(start_slot, 0.0f, (ov_float_t)(len - 1));
    *start = s == s ? (uint32_t)s : 0;
    ov_float_t e = synthio_block_slot_get_limited(end_slot, (ov_float_t)(*start + 1), (ov_float_t)len);
    *end = e == e ? (uint32_t)e : len;
}

// Walks the phase `accum` over waveform[start, end) for dur frames; false when the step is too
// large for the loop (the slot is then silent).
static bool wavetable_walk(const int16_t *waveform, uint32_t start, uint32_t end, uint32_t dds, uint32_t *accum,
    int32_t *out, uint16_t dur) {
    // Phases are in samples with 16 fractional bits.
    uint32_t lim = end << 16;
    // With a loop starting at 0 this limit is half the sample rate, the highest pitch the output
    // can carry.
    if (dds > lim / 2) {
        return false;
    }
    uint32_t base = start << 16;
    uint32_t loop = lim - base;
    uint32_t a = *accum;
    // The loop points can change between passes and leave the old phase beyond the new end.
    if (a > lim) {
        a = base + (a % lim);
    }
    // A phase below start is not moved up, so a freshly pressed note plays the samples before the
    // loop once and then repeats start to end.
    for (uint16_t k = 0; k < dur; k++) {
        a += dds;
        if (a >= lim) {
            a -= loop;
            // A step longer than the loop itself must still land inside it.
            if (a >= lim) {
                a = base + (a - base) % loop;
            }
        }
        out[k] = waveform[a >> 16];
    }
    *accum = a;
    return true;
}

static uint32_t waveform_dds(uint32_t span, uint32_t frequency, uint32_t sample_rate) {
    // Samples per frame in 16.16, from a frequency in 16.16 hertz. The product needs 64 bits, and
    // adding half the rate rounds it: 2 samples at 440 Hz and 48000 give 1201.
    return (uint32_t)(((uint64_t)span * frequency + sample_rate / 2) / sample_rate);
}

void synthio_synth_synthesize(synthio_synth_t *synth, uint8_t **buffer, uint32_t *buffer_length, uint8_t channel) {
    // The second channel of a pass already made: the same interleaved buffer, starting one sample
    // in for channel 1. No tick passes, so both channels carry the same moment.
    if (channel == synth->other_channel) {
        *buffer = (uint8_t *)(synth->buffers[synth->other_buffer_index] + synth->other_channel);
        *buffer_length = synth->last_buffer_length;
        return;
    }
    uint32_t sample_rate = synth->base.sample_rate;
    // Must come before any block is read, or the LFOs and filters would use the values and scales
    // of the last pass.
    shared_bindings_synthio_lfo_tick(sample_rate, SYNTHIO_MAX_DUR);
    uint16_t dur = synth->span.dur < SYNTHIO_MAX_DUR ? synth->span.dur : SYNTHIO_MAX_DUR;
    // What exceeds one pass stays for later calls: a delay of 9600 frames takes 38 passes, the
    // last with 128 frames.
    synth->span.dur = (uint16_t)(synth->span.dur - dur);
    synth->buffer_index = (uint8_t)!synth->buffer_index;
    synth->other_channel = (uint8_t)(1 - channel);
    synth->other_buffer_index = synth->buffer_index;
    int channels = synth->base.channel_count;
    int16_t *out = synth->buffers[synth->buffer_index];

    // Voices add up in 32 bits and are brought down to 16 in the mix-down after the last one.
    int32_t acc[SYNTHIO_MAX_DUR * 2];
    memset(acc, 0, sizeof(acc[0]) * dur * channels);
    int32_t voice[SYNTHIO_MAX_DUR];

    for (int slot = 0; slot < SYNTHIO_MAX_POLYPHONY; slot++) {
        ov_obj_t note_obj = synth->span.note_obj[slot];
        if (note_obj == ov_const_none) {
            continue;
        }
        synthio_envelope_state_t *st = &synth->envelope_state[slot];
        // The envelope reached 0 at the end of an earlier pass. Freeing the slot here lets the
        // next press use it without stealing.
        if (st->level == 0) {
            synth->span.note_obj[slot] = ov_const_none;
            continue;
        }
        int16_t loudness[2] = {st->level, st->level};
        const int16_t *waveform = synth->waveform_bufinfo.buf ? synth->waveform_bufinfo.buf : square_wave;
        uint32_t start = 0;
        uint32_t end = synth->waveform_bufinfo.buf ? synth->waveform_bufinfo.len : 2;
        uint32_t dds;
        uint32_t ring_dds = 0;
        const int16_t *ring_waveform = nullptr;
        uint32_t ring_start = 0, ring_end = 0;
        synthio_note_obj_t *note = nullptr;
        if (is_note(note_obj)) {
            note = (synthio_note_obj_t *)OV_OBJ_TO_PTR(note_obj);
            // Must come before the ring step below, as it refreshes ring_frequency_bent, and it
            // replaces the plain envelope level in loudness.
            uint32_t frequency = synthio_note_step(note, (int32_t)sample_rate, st->level, loudness);
            if (note->waveform_buf.buf) {
                waveform = note->waveform_buf.buf;
                loop_bounds(&note->waveform_loop_start, &note->waveform_loop_end, note->waveform_buf.len, &start, &end);
            }
            dds = waveform_dds(end - start, frequency, sample_rate);
            if (note->ring_frequency_scaled != 0 && note->ring_waveform_buf.buf) {
                ring_waveform = note->ring_waveform_buf.buf;
                loop_bounds(&note->ring_waveform_loop_start, &note->ring_waveform_loop_end, note->ring_waveform_buf.len,
                    &ring_start, &ring_end);
                ring_dds = waveform_dds(ring_end - ring_start, (uint32_t)note->ring_frequency_bent, sample_rate);
                // The same limit as in wavetable_walk. Clearing the step skips the modulation;
                // otherwise the refused walk would leave ring unfilled.
                if (ring_dds > (ring_end << 16) / 2) {
                    ring_dds = 0;
                }
            }
        } else {
            ov_int_t n = OV_OBJ_SMALL_INT_VALUE(note_obj);
            // The table's octave starts at note 120, where the shift is 16, so each octave below
            // takes one bit less. Note 69 has index 9 and shift 11: 14080 << 11 is 440 Hz in
            // 16.16.
            uint64_t step = ((uint64_t)end * synthio_notes[n % 12]) << (n / 12 + 6);
            dds = (uint32_t)((step + sample_rate / 2) / sample_rate);
        }
        if (!wavetable_walk(waveform, start, end, dds, &synth->accum[slot], voice, dur)) {
            continue; // too high for this table: silent, the envelope still runs
        }
        if (ring_dds != 0) {
            int32_t ring[SYNTHIO_MAX_DUR];
            wavetable_walk(ring_waveform, ring_start, ring_end, ring_dds, &synth->ring_accum[slot], ring, dur);
            for (uint16_t k = 0; k < dur; k++) {
                int32_t p = voice[k] * ring[k];
                // Adding 32767 to a negative product makes the shift round toward zero as a
                // division does: -1 gives 0, where the shift alone gives -1.
                voice[k] = (int16_t)((p + (p < 0 ? 32767 : 0)) >> 15);
            }
        }
        // Filtering comes before the loudness is applied, so level changes do not pass through the
        // filter's history.
        if (note != nullptr && note->filter_obj != ov_const_none) {
            common_hal_synthio_biquad_tick(note->filter_obj);
            synthio_biquad_filter_samples(note->filter_obj, &note->filter_state, voice, dur);
        }
        if (channels == 1) {
            for (uint16_t k = 0; k < dur; k++) {
                // Mono output takes the first loudness, so panning that lowers the first channel
                // also lowers a mono note.
                acc[k] += synthio_sat16(loudness[0] * voice[k], 16);
            }
        } else {
            for (uint16_t k = 0; k < dur; k++) {
                acc[2 * k] += synthio_sat16(loudness[0] * voice[k], 16);
                acc[2 * k + 1] += synthio_sat16(loudness[1] * voice[k], 16);
            }
        }
    }
    for (int k = 0; k < dur * channels; k++) {
        out[k] = synthio_mix_down_sample(acc[k], 735);
    }
    for (int slot = 0; slot < SYNTHIO_MAX_POLYPHONY; slot++) {
        if (synth->span.note_obj[slot] != ov_const_none) {
            // Runs after rendering, so the level is constant within a pass, and it includes voices
            // skipped as too high. Passing dur keeps envelope time right in short passes.
            synthio_envelope_state_step(&synth->envelope_state[slot], synthio_synth_slot_envelope(synth, slot), dur);
        }
    }
    // Kept for the other channel's request, which returns this pass again.
    synth->last_buffer_length = (uint16_t)(dur * channels * sizeof(int16_t));
    *buffer = (uint8_t *)out;
    *buffer_length = synth->last_buffer_length;
}
