// The MIDI track player: delays as variable-length quantities, note on/off events, and errors
// recorded by position instead of raised (events are read by the playback thread).
#include "shared-module/synthio/MidiTrack.h"

// Moving pos to the end makes the end-of-track checks in the other functions stop the parse, so an
// error needs no flag of its own.
static void track_error(synthio_miditrack_obj_t *self, size_t location) {
    self->error_location = (int32_t)location;
    self->pos = self->track_len;
}

// Reads the delay before the next event into span.dur; false when the quantity was cut off.
static bool read_delay(synthio_miditrack_obj_t *self) {
    uint32_t delta = 0;
    uint8_t b;
    do {
        if (self->pos >= self->track_len) {
            track_error(self, self->track_len);
            self->synth.span.dur = 0;
            return false;
        }
        b = self->track[self->pos++];
        // Each byte adds seven bits, high part first, and its top bit says that another follows.
        // The bytes 0x81 0x48 give 1 * 128 + 72 = 200 ticks.
        delta = (delta << 7) | (b & 0x7F);
    } while (b & 0x80);
    // Ticks become frames: 200 ticks at a tempo of 1000 per second and a rate of 48000 are 9600
    // frames. A tempo of 0 gives no delay instead of a division by zero.
    uint32_t frames = self->tempo ? delta * self->synth.base.sample_rate / self->tempo : 0;
    self->synth.span.dur = (uint16_t)frames;
    return true;
}

// Reads the two data bytes of a note-like event; false (nothing to apply) when they are missing.
static bool read_two(synthio_miditrack_obj_t *self, uint8_t *note) {
    // The unsigned subtraction relies on pos not exceeding track_len.
    if (self->track_len - self->pos < 2) {
        track_error(self, self->pos);
        return false;
    }
    *note = self->track[self->pos++];
    bool bad = false;
    if (*note & 0x80) {
        // pos has already moved on, so the recorded location is the one after the bad byte. If
        // both bytes are bad, the second overwrites the first.
        self->error_location = (int32_t)self->pos;
        bad = true;
    }
    uint8_t velocity = self->track[self->pos++];
    if (velocity & 0x80) {
        self->error_location = (int32_t)self->pos;
        bad = true;
    }
    if (bad) {
        self->pos = self->track_len; // the event still applies; the track ends after it
    }
    return true;
}

// Applies events until one is followed by a delay that lasts at least one frame, so notes of a
// chord start in the same pass. The caller must make sure that pos is before the end, since a
// status byte is read at once.
static void run_events(synthio_miditrack_obj_t *self) {
    do {
        uint8_t status = self->track[self->pos++];
        uint8_t note;
        // The low four bits, the MIDI channel, are ignored: events of every channel play on the
        // one synthesizer.
        switch (status >> 4) {
            case 0x8:
                if (read_two(self, &note)) {
                    synthio_synth_release_int(&self->synth, note);
                }
                break;
            case 0x9:
                // The velocity is ignored: velocity 0 presses too.
                if (read_two(self, &note)) {
                    synthio_synth_press_int(&self->synth, note);
                }
                break;
            case 0xA:
            case 0xB:
            case 0xE:
                // These events have no effect here, but their data bytes must be consumed to reach
                // the next delay.
                read_two(self, &note);
                break;
            case 0xC:
            case 0xD:
                if (self->pos >= self->track_len) {
                    track_error(self, self->pos);
                } else if (self->track[self->pos++] & 0x80) {
                    track_error(self, self->pos);
                }
                break;
            case 0xF:
                self->pos = self->track_len; // system and meta events end the track
                break;
            default:
                track_error(self, self->pos); // a data byte where a status is due
                break;
        }
        // Also the way out after an error, which has put pos at the end.
        if (self->pos >= self->track_len) {
            return;
        }
        if (!read_delay(self)) {
            return;
        }
    } while (self->synth.span.dur == 0 && self->pos < self->track_len);
}

// Rewinds to the first event. With a leading delay of 0 the first events apply at once; otherwise
// synthio_miditrack_get_buffer plays the delay first.
static void start_parse(synthio_miditrack_obj_t *self) {
    self->pos = 0;
    self->error_location = -1;
    self->synth.span.dur = 0;
    if (self->track_len == 0) {
        return; // a track without events
    }
    if (read_delay(self) && self->synth.span.dur == 0 && self->pos < self->track_len) {
        run_events(self);
    }
}

void common_hal_synthio_miditrack_construct(synthio_miditrack_obj_t *self, ov_obj_t buffer_obj, const uint8_t *buffer,
    size_t len, uint32_t tempo, uint32_t sample_rate, ov_obj_t waveform_obj, ov_obj_t envelope_obj) {
    self->track = buffer;
    self->track_len = len;
    self->track_obj = buffer_obj;
    self->tempo = tempo;
    // Must come before start_parse, which needs the sample rate to convert delays and the voice
    // slots to press notes.
    synthio_synth_init(&self->synth, sample_rate, 1, waveform_obj, envelope_obj);
    start_parse(self);
}

void common_hal_synthio_miditrack_deinit(synthio_miditrack_obj_t *self) {
    synthio_synth_deinit(&self->synth);
    self->track = nullptr;
    self->track_len = 0;
    self->pos = 0;
    self->track_obj = ov_const_none;
}

void common_hal_synthio_miditrack_set_tempo(synthio_miditrack_obj_t *self, uint32_t tempo) {
    // Rescales what is left of the current delay, using the old tempo before it is replaced: 4800
    // frames left at 1000 become 2400 at 2000. The new tempo is a divisor and must not be 0.
    self->synth.span.dur = (uint16_t)((uint32_t)self->synth.span.dur * self->tempo / tempo);
    self->tempo = tempo;
}

void synthio_miditrack_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    synthio_miditrack_obj_t *self = (synthio_miditrack_obj_t *)OV_OBJ_TO_PTR(self_in);
    // With separate channel outputs, the reset for channel 0 alone rewinds the track.
    if (single_channel_output && channel == 1) {
        return;
    }
    synthio_synth_reset_buffer(&self->synth, single_channel_output, channel);
    start_parse(self);
}

audioio_get_buffer_result_t synthio_miditrack_get_buffer(ov_obj_t self_in, bool single_channel_output,
    uint8_t channel, uint8_t **buffer, uint32_t *buffer_length) {
    synthio_miditrack_obj_t *self = (synthio_miditrack_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (synthio_synth_deinited(&self->synth)) {
        *buffer_length = 0;
        return GET_BUFFER_ERROR;
    }
    // Plays at most one pass of the current delay and takes its length off span.dur. Events run
    // when that reaches 0, so they take effect from the next pass on.
    synthio_synth_synthesize(&self->synth, buffer, buffer_length, single_channel_output ? 0 : channel);
    if (self->synth.span.dur > 0) {
        return GET_BUFFER_MORE_DATA;
    }
    if (self->pos >= self->track_len) {
        return GET_BUFFER_DONE;
    }
    run_events(self);
    return GET_BUFFER_MORE_DATA;
}
