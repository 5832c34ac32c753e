// Synthesis passes: silence, the phase walk of a MIDI note against a model of it, the default
// envelope's life, voice stealing, single-channel reads, and the MIDI track's event reader.
#include <vector>

#include "py/runtime.h"
#include "shared-bindings/synthio/MidiTrack.h"
#include "shared-bindings/synthio/Note.h"
#include "shared-bindings/synthio/Synthesizer.h"
#include "shared-bindings/synthio/__init__.h"
#include "tests/unit/vm_fixture.h"

namespace {

// Drives synthesizers and MIDI tracks by pulling one buffer at a time, and checks both the samples
// and the state kept in the shared synth struct. Notes enter and leave its slots through
// synthio_span_change_note, and the phase and envelope of a slot then move on as buffers are
// computed, so the number and order of pulls is part of the expectations. The synthesizer tests
// press and release notes themselves, whereas a MIDI track reads its own events, the first of them
// already during construction.
class AudioSynth : public VmTest {
protected:
    synthio_synthesizer_obj_t *synth(int rate, int channels) {
        ov_obj_t args[] = {OV_OBJ_NEW_QSTR(OV_QSTR_sample_rate), OV_OBJ_NEW_SMALL_INT(rate),
            OV_OBJ_NEW_QSTR(OV_QSTR_channel_count), OV_OBJ_NEW_SMALL_INT(channels)};
        return (synthio_synthesizer_obj_t *)OV_OBJ_TO_PTR(
            ov_call_function_n_kw(OV_OBJ_FROM_PTR(&synthio_synthesizer_type), 0, 2, args));
    }
    std::vector<int16_t> pass(synthio_synthesizer_obj_t *s, bool single = false, uint8_t channel = 0) {
        uint8_t *buf;
        uint32_t len;
        EXPECT_EQ(synthio_synthesizer_get_buffer(OV_OBJ_FROM_PTR(s), single, channel, &buf, &len), GET_BUFFER_MORE_DATA);
        const int16_t *p = (const int16_t *)buf;
        // len counts bytes, and the samples are copied out so that a later pass cannot change an
        // earlier result.
        return std::vector<int16_t>(p, p + len / 2);
    }
    void press(synthio_synthesizer_obj_t *s, int note) {
        // The first argument is the note to release and the second the note to press; none leaves
        // that half out.
        synthio_span_change_note(&s->synth, ov_const_none, OV_OBJ_NEW_SMALL_INT(note));
    }
    void release(synthio_synthesizer_obj_t *s, int note) {
        synthio_span_change_note(&s->synth, OV_OBJ_NEW_SMALL_INT(note), ov_const_none);
    }
};

TEST_F(AudioSynth, SilenceWithoutNotes) {
    for (int channels : {1, 2}) {
        auto *s = synth(11025, channels);
        for (int i = 0; i < 3; i++) {
            auto out = pass(s);
            ASSERT_EQ(out.size(), 256u * channels);
            for (int16_t v : out) {
                EXPECT_EQ(v, 0);
            }
        }
    }
}

TEST_F(AudioSynth, MidiNoteFollowsThePhaseModel) {
    auto *s = synth(11025, 1);
    press(s, 69);
    // A440 on the two-sample square: dds = ((2 * 14080) << 11 + 5512) / 11025.
    const uint32_t dds = (uint32_t)((((uint64_t)2 * 14080 << 11) + 5512) / 11025);
    // The phase has 16 fractional bits, so the two-sample loop ends at 2 << 16 = 131072. dds comes
    // to 5231, and 131072 / 5231 is about 25.06 frames a cycle, the same as 11025 / 440.
    const uint32_t lim = 2u << 16;
    uint32_t a = 0;
    for (int p = 0; p < 2; p++) {
        auto out = pass(s);
        ASSERT_EQ(out.size(), 256u);
        for (int k = 0; k < 256; k++) {
            // The phase steps before the sample is read, so the first frame already stands at 5231
            // and not at 0. One subtraction is enough for the wrap because dds is far below lim.
            a += dds;
            if (a >= lim) {
                a -= lim;
            }
            int w = (a >> 16) ? 32767 : -32768;
            int want = synthio_mix_down_sample(synthio_sat16(32767 * w, 16), 735);
            ASSERT_EQ(out[k], want) << "pass " << p << " frame " << k;
        }
    }
    // The model's phase runs on across both passes, so equality here shows that the synthesizer
    // carries its phase from one buffer to the next.
    EXPECT_EQ(s->synth.accum[0], a);
}

TEST_F(AudioSynth, DefaultEnvelopeReleaseFreesTheSlot) {
    auto *s = synth(11025, 1);
    press(s, 60);
    EXPECT_EQ(s->synth.envelope_state[0].level, 32767); // full level in the first buffer
    pass(s);
    EXPECT_EQ(s->synth.envelope_state[0].state, SYNTHIO_ENVELOPE_STATE_SUSTAIN);
    release(s, 60);
    pass(s); // plays at full level, then falls by 32767
    EXPECT_EQ(s->synth.envelope_state[0].level, 0);
    EXPECT_NE(s->synth.span.note_obj[0], ov_const_none);
    auto out = pass(s); // freed at the start of this pass
    EXPECT_EQ(s->synth.span.note_obj[0], ov_const_none);
    for (int16_t v : out) {
        EXPECT_EQ(v, 0);
    }
}

TEST_F(AudioSynth, ThirteenthNoteStealsOnlyAReleasingSlot) {
    auto *s = synth(11025, 1);
    // Notes 40 to 51 fill slots 0 to 11, so slot n holds note 40 + n in the checks below.
    for (int n = 0; n < 12; n++) {
        press(s, 40 + n);
    }
    press(s, 100);
    EXPECT_EQ(synthio_span_find_slot(&s->synth, OV_OBJ_NEW_SMALL_INT(100)), -1); // dropped
    // Two slots are put into release by hand, which fixes their levels at 500 and 200 without
    // running passes. Slot 7 has to win as the lower one, and its note 47 gives way to note 100.
    s->synth.envelope_state[3].state = SYNTHIO_ENVELOPE_STATE_RELEASE;
    s->synth.envelope_state[3].level = 500;
    s->synth.envelope_state[7].state = SYNTHIO_ENVELOPE_STATE_RELEASE;
    s->synth.envelope_state[7].level = 200;
    press(s, 100);
    EXPECT_EQ(synthio_span_find_slot(&s->synth, OV_OBJ_NEW_SMALL_INT(100)), 7); // the quietest
    // Pressing a sounding note again only restarts its attack: level and phase stay.
    s->synth.accum[2] = 12345;
    s->synth.envelope_state[2].state = SYNTHIO_ENVELOPE_STATE_SUSTAIN;
    press(s, 42);
    EXPECT_EQ(s->synth.accum[2], 12345u);
    EXPECT_EQ(s->synth.envelope_state[2].state, SYNTHIO_ENVELOPE_STATE_ATTACK);
    EXPECT_EQ(s->synth.envelope_state[2].level, 32767);
}

TEST_F(AudioSynth, SingleChannelReadsShareOnePass) {
    auto *s = synth(11025, 2);
    press(s, 64);
    uint8_t *b0, *b1;
    uint32_t l0, l1;
    // The read of channel 0 computes the pass; the read of channel 1 returns the same buffer,
    // moved on by one 16-bit sample. Both lengths cover the whole interleaved buffer: 256 frames *
    // 2 channels * 2 bytes = 1024.
    synthio_synthesizer_get_buffer(OV_OBJ_FROM_PTR(s), true, 0, &b0, &l0);
    uint32_t accum = s->synth.accum[0];
    synthio_synthesizer_get_buffer(OV_OBJ_FROM_PTR(s), true, 1, &b1, &l1);
    EXPECT_EQ(s->synth.accum[0], accum); // nothing computed for the second channel
    EXPECT_EQ(b1, b0 + 2);
    EXPECT_EQ(l1, l0);
    EXPECT_EQ(l0, 1024u);
}

TEST_F(AudioSynth, NoteLoopsPanningAndLimits) {
    // A memoryview refers to this array instead of copying it, so the array has to outlive the
    // notes; static storage ensures that.
    static int16_t table[4] = {1000, 2000, 3000, 4000};
    ov_obj_t ramp = ov_obj_new_memoryview('h', 4, table);
    struct Case {
        const char *what;
        float frequency;
        std::vector<std::pair<qstr, ov_obj_t>> kw;
        bool left_silent, right_silent;
        int first_left; // 0: not checked
    } cases[] = {
        // loop end 1: only the first sample; 2756 Hz is a step of 1/4 sample, within half the loop.
        {"loop end 1", 2756.25f, {{OV_QSTR_waveform, ramp}, {OV_QSTR_waveform_loop_end, OV_OBJ_NEW_SMALL_INT(1)}},
            false, false, synthio_sat16(32767 * 1000, 16)},
        // a step above half a one-sample loop: silent
        {"too fast", 6000.0f, {{OV_QSTR_waveform, ramp}, {OV_QSTR_waveform_loop_end, OV_OBJ_NEW_SMALL_INT(1)}},
            true, true, 0},
        {"panned right", 440.0f, {{OV_QSTR_waveform, ramp}, {OV_QSTR_panning, ov_obj_new_float(1.0f)}},
            false, true, 0},
        {"panned left", 440.0f, {{OV_QSTR_waveform, ramp}, {OV_QSTR_panning, ov_obj_new_float(-1.0f)}},
            true, false, 0},
        // amplitude 3 is limited to 32767/32768; -3 inverts at the same limit
        {"loud", 2756.25f, {{OV_QSTR_waveform, ramp}, {OV_QSTR_waveform_loop_end, OV_OBJ_NEW_SMALL_INT(1)},
            {OV_QSTR_amplitude, ov_obj_new_float(3.0f)}}, false, false,
            synthio_sat16((32767 * ((32768 * 32767) >> 15) >> 15) * 1000, 16)},
        {"inverted", 2756.25f, {{OV_QSTR_waveform, ramp}, {OV_QSTR_waveform_loop_end, OV_OBJ_NEW_SMALL_INT(1)},
            {OV_QSTR_amplitude, ov_obj_new_float(-3.0f)}}, false, false,
            synthio_sat16((32767 * ((32768 * -32767) >> 15) >> 15) * 1000, 16)},
    };
    // For the two amplitude cases the expected level follows the fixed-point steps: 3 is limited
    // to 32767, and 32767 * 32767 >> 15 is 32766. For -3 the right shift rounds down, so the
    // product ends at -32767 and not at -32766.
    for (auto &c : cases) {
        auto *s = synth(11025, 2);
        std::vector<ov_obj_t> args = {ov_obj_new_float(c.frequency)};
        for (auto &p : c.kw) {
            args.push_back(OV_OBJ_NEW_QSTR(p.first));
            args.push_back(p.second);
        }
        ov_obj_t note = ov_call_function_n_kw(OV_OBJ_FROM_PTR(&synthio_note_type), 1, c.kw.size(), args.data());
        synthio_note_start((synthio_note_obj_t *)OV_OBJ_TO_PTR(note), 11025);
        synthio_span_change_note(&s->synth, ov_const_none, note);
        auto out = pass(s);
        bool left = false, right = false;
        for (size_t k = 0; k < out.size(); k += 2) {
            left |= out[k] != 0;
            right |= out[k + 1] != 0;
        }
        EXPECT_EQ(!left, c.left_silent) << c.what;
        EXPECT_EQ(!right, c.right_silent) << c.what;
        if (c.first_left != 0) {
            for (size_t k = 0; k < out.size(); k += 2) {
                // With a one-sample loop each frame reads the same table entry, so the level has
                // to stay constant over the whole buffer.
                ASSERT_EQ(out[k], c.first_left) << c.what << " frame " << k / 2;
            }
        }
        EXPECT_EQ(s->synth.envelope_state[0].state, SYNTHIO_ENVELOPE_STATE_SUSTAIN) << c.what; // it still ran
    }
}

class AudioMidi : public VmTest {
protected:
    // The track gets a pointer into events, so the vector comes by reference and has to live as
    // long as the track is read.
    synthio_miditrack_obj_t *track(std::vector<uint8_t> &events, int tempo, int rate = 11025) {
        auto *t = ov_obj_malloc(synthio_miditrack_obj_t, &synthio_miditrack_type);
        common_hal_synthio_miditrack_construct(t, ov_const_none, events.data(), events.size(), (uint32_t)tempo,
            (uint32_t)rate, ov_const_none, ov_const_none);
        return t;
    }
    audioio_get_buffer_result_t pull(synthio_miditrack_obj_t *t, uint32_t *len) {
        uint8_t *buf;
        return synthio_miditrack_get_buffer(OV_OBJ_FROM_PTR(t), false, 0, &buf, len);
    }
};

TEST_F(AudioMidi, NoteOnThenOffAfterTheDelay) {
    // Delay 0, note on 60 at velocity 64, delay 0x60 = 96 ticks, note off 60. At 480 ticks a
    // second the note lasts 0.2 s, or 2205 frames.
    std::vector<uint8_t> ev = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00};
    auto *t = track(ev, 480);
    EXPECT_EQ(synthio_span_find_slot(&t->synth, OV_OBJ_NEW_SMALL_INT(60)), 0); // pressed at once
    const uint32_t frames = 96u * 11025 / 480;
    EXPECT_EQ(t->synth.span.dur, frames);
    uint32_t total = 0, len;
    audioio_get_buffer_result_t r;
    // The pull that ends the loop is not added, so the total counts just the frames reported as
    // more data up to the note off.
    while ((r = pull(t, &len)) == GET_BUFFER_MORE_DATA && total < frames) {
        total += len / 2;
    }
    EXPECT_EQ(total, frames); // buffers end at the event boundary
    EXPECT_EQ(t->synth.envelope_state[0].state, SYNTHIO_ENVELOPE_STATE_RELEASE);
    EXPECT_EQ(pull(t, &len), GET_BUFFER_DONE);
    EXPECT_EQ(t->error_location, -1);
}

TEST_F(AudioMidi, MalformedEventsAreRecordedNotRaised) {
    struct { std::vector<uint8_t> ev; int error; } cases[] = {
        {{0x00, 0x3C, 0x40}, 2},                   // a data byte where a status is due
        {{0x00, 0x90, 0x3C}, 2},                   // a note event cut short: its first data byte
        {{0x00, 0x90, 0xBC, 0x40}, 3},             // a note byte with the high bit
        {{0x00, 0xC0, 0x90}, 3},                   // program change with a status byte as data
        {{0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90}, -1}, // a meta event ends the track quietly
        {{0x81}, 1},                               // a delay cut off by the end
        {{}, -1},                                  // no events at all
    };
    for (auto &c : cases) {
        // Parsing starts in the constructor, so an error is known before the first pull. Where a
        // byte is wrong, the location is one past it: 0x3C at index 1 gives 2, 0xBC at index 2
        // gives 3.
        auto *t = track(c.ev, 100);
        EXPECT_EQ(t->error_location, c.error);
        uint32_t len;
        EXPECT_EQ(pull(t, &len), GET_BUFFER_DONE);
        // With or without an error, the position ends up at the end of the data, so no event is
        // left to play.
        EXPECT_EQ(t->pos, c.ev.size());
    }
}

TEST_F(AudioMidi, TempoChangeScalesThePendingDelay) {
    // 0x64 is a delay of 100 ticks before the note. Nothing is pulled before the tempo changes, so
    // the whole delay is rescaled: 100 * 10000 / 200 = 5000.
    std::vector<uint8_t> ev = {0x64, 0x90, 0x3C, 0x40};
    auto *t = track(ev, 100, 10000); // 100 ticks at 100/s: 10000 frames
    EXPECT_EQ(t->synth.span.dur, 10000);
    common_hal_synthio_miditrack_set_tempo(t, 200);
    EXPECT_EQ(t->synth.span.dur, 5000);
}

} // namespace
