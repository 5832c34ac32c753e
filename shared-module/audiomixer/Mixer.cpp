// The mixer: every voice scaled by its level and panning and summed with saturation into the
// next of two word buffers, 256 frames at most per step so that block inputs stay current.
#include "shared-module/audiomixer/Mixer.h"

#include <string.h>

#include "py/runtime.h"

// Turns the samples of several voices into one PCM stream, a buffer at a time.
// audiomixer_mixer_get_buffer picks one of two buffers and runs mix_one_voice for each voice that
// has a sample; that fetches input through voice_next_buffer, scales it by the multipliers from
// audiomixer_channel_levels and stores or adds it. Sums stay signed throughout and are converted
// once at the end for an unsigned mixer. The constructor splits buffer_size between the two
// buffers, rounding down to whole words: 1023 gives 508 bytes each. The three read counts start
// equal, so the first request mixes.
void common_hal_audiomixer_mixer_construct(audiomixer_mixer_obj_t *self, uint8_t voice_count, uint32_t buffer_size,
    uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate) {
    self->len = buffer_size / 8 * 4;
    // A zero length still asks for one word, so a null pointer can stand for a failed allocation.
    self->first_buffer = (uint32_t *)m_malloc_maybe_without_collect(self->len ? self->len : 4);
    self->second_buffer = self->first_buffer ? (uint32_t *)m_malloc_maybe_without_collect(self->len ? self->len : 4)
                                             : nullptr;
    // The second allocation is skipped when the first fails, so this one test covers both.
    if (self->second_buffer == nullptr) {
        common_hal_audiomixer_mixer_deinit(self);
        ov_raise_MemoryError();
    }
    self->use_first_buffer = true;
    self->read_count = self->left_read_count = self->right_read_count = 0;
    self->voice_count = voice_count;
    self->base.bits_per_sample = bits_per_sample;
    self->base.samples_signed = samples_signed;
    self->base.sample_rate = sample_rate;
    self->base.max_buffer_length = buffer_size;
    self->base.single_buffer = false;
    self->base.channel_count = channel_count;
}

// Drops the buffer pointers without an explicit free and marks the base, which
// audiomixer_mixer_get_buffer checks before it touches a buffer. The constructor also comes here
// when memory runs out.
void common_hal_audiomixer_mixer_deinit(audiomixer_mixer_obj_t *self) {
    self->first_buffer = nullptr;
    self->second_buffer = nullptr;
    audiosample_mark_deinit(&self->base);
}

bool common_hal_audiomixer_mixer_get_playing(audiomixer_mixer_obj_t *self) {
    for (uint8_t v = 0; v < self->voice_count; v++) {
        if (common_hal_audiomixer_mixervoice_get_playing(self->voice[v])) {
            return true;
        }
    }
    return false;
}

// A mixer has no beginning to return to, so a reset stops every voice, whichever channel asks.
void audiomixer_mixer_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiomixer_mixer_obj_t *self = (audiomixer_mixer_obj_t *)OV_OBJ_TO_PTR(self_in);
    for (uint8_t v = 0; v < self->voice_count; v++) {
        common_hal_audiomixer_mixervoice_stop(self->voice[v]);
    }
}

// ---- Arithmetic -------------------------------------------------------------------------------------

int16_t audiomixer_scale_sample(int32_t sample, ov_float_t multiplier) {
    ov_float_t product = (ov_float_t)sample * multiplier;
    // The conversion drops the fraction towards zero. The clamp matters even at full level, where
    // the multiplier can be 32768/32767: -32768 then gives -32769 and is held at -32768.
    int32_t v = (int32_t)product;
    if (v > 32767) {
        return 32767;
    }
    if (v < -32768) {
        return -32768;
    }
    return (int16_t)v;
}

void audiomixer_channel_levels(ov_float_t level, int32_t pan, bool stereo, uint32_t *left, uint32_t *right) {
    // NaN is the one value unequal to itself, and it becomes silence. The mask keeps 16 bits, so a
    // level of 2.0 would wrap to 0; mix_one_voice limits the level to 0..1 beforehand, and 1.0
    // gives 32768.
    uint32_t l16 = level == level ? (uint32_t)(level * 32768.0f) & 0xFFFF : 0;
    if (l16 > 32768) {
        l16 = 32768;
    }
    // Mono ignores pan. In stereo, panning lowers the side it moves away from and leaves the other
    // at full level: level 0.5 (16384) with pan 16384 gives left 8191 and right 16384. pan must
    // stay within -32767 to 32767, or the unsigned factor wraps.
    if (!stereo) {
        *left = *right = l16;
        return;
    }
    *left = (l16 * (uint32_t)(pan < 0 ? 32768 : 32767 - pan)) >> 15;
    *right = (l16 * (uint32_t)(pan < 0 ? 32767 + pan : 32768)) >> 15;
}

static inline uint32_t pack16(int16_t lo, int16_t hi) {
    // The casts to uint16_t keep the sign bits of a negative low sample out of the high half.
    return (uint16_t)lo | ((uint32_t)(uint16_t)hi << 16);
}

// Two 16-bit samples of one word, or two 8-bit samples of a halfword moved to the high bytes
// of a word's halves, scaled by the left and right multipliers.
static inline uint32_t scale_word16(uint32_t w, ov_float_t ml, ov_float_t mr) {
    return pack16(audiomixer_scale_sample((int16_t)(w & 0xFFFF), ml), audiomixer_scale_sample((int16_t)(w >> 16), mr));
}

static inline uint32_t scale_half8(uint32_t h, bool is_unsigned, ov_float_t ml, ov_float_t mr) {
    // For example, 0xBBAA becomes 0xBB00AA00.
    uint32_t w = ((h & 0xFF) << 8) | ((h & 0xFF00) << 16);
    if (is_unsigned) {
        // Flipping the top bit maps unsigned to signed around the midpoint: 0x80 becomes 0.
        w ^= 0x80008000u;
    }
    uint32_t r = scale_word16(w, ml, mr);
    // Keeps the high byte of each scaled half, still signed even when the input was unsigned.
    return ((r >> 8) & 0xFF) | (((r >> 24) & 0xFF) << 8);
}

static inline uint32_t add16_sat(uint32_t a, uint32_t b) {
    // The sum is formed in 32 bits so that it can pass the 16-bit range before it is clamped:
    // 30000 + 10000 gives 32767.
    int32_t lo = (int16_t)(a & 0xFFFF) + (int16_t)(b & 0xFFFF);
    int32_t hi = (int16_t)(a >> 16) + (int16_t)(b >> 16);
    lo = lo > 32767 ? 32767 : lo < -32768 ? -32768 : lo;
    hi = hi > 32767 ? 32767 : hi < -32768 ? -32768 : hi;
    return pack16((int16_t)lo, (int16_t)hi);
}

// 8-bit samples saturate per byte, so no sample carries into its neighbour.
static inline uint32_t add8_sat(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int k = 0; k < 32; k += 8) {
        int32_t s = (int8_t)(a >> k) + (int8_t)(b >> k);
        s = s > 127 ? 127 : s < -128 ? -128 : s;
        r |= (uint32_t)(uint8_t)s << k;
    }
    return r;
}

// The output word for input word (or, mono to stereo, input halfword) `in`.
static inline uint32_t scale_input(uint32_t in, bool bits16, bool is_unsigned, bool mono_to_stereo, ov_float_t ml,
    ov_float_t mr) {
    if (bits16) {
        if (mono_to_stereo) {
            int16_t s = (int16_t)((in & 0xFFFF) ^ (is_unsigned ? 0x8000 : 0));
            // One mono sample feeds both channels, each with its own multiplier.
            return pack16(audiomixer_scale_sample(s, ml), audiomixer_scale_sample(s, mr));
        }
        return scale_word16(is_unsigned ? in ^ 0x80008000u : in, ml, mr);
    }
    if (mono_to_stereo) {
        // Two mono bytes become two (left, right) byte pairs.
        uint32_t first = in & 0xFF, second = (in >> 8) & 0xFF;
        // Before scaling, 0xBBAA is spread to 0xBBBBAAAA, with the earlier sample in the low half.
        return scale_half8(first | (first << 8), is_unsigned, ml, mr) |
               (scale_half8(second | (second << 8), is_unsigned, ml, mr) << 16);
    }
    return scale_half8(in & 0xFFFF, is_unsigned, ml, mr) | (scale_half8(in >> 16, is_unsigned, ml, mr) << 16);
}

// Fetches the voice's next buffer: 1 with data, 0 when the voice has ended, -1 when the sample
// has nothing for now (the rest of this output is silent for it).
static int voice_next_buffer(audiomixer_mixervoice_obj_t *voice, ov_obj_t sample) {
    const audiosample_p_t *proto = (const audiosample_p_t *)ov_proto_get(OV_QSTR_protocol_audiosample, sample);
    // Empty buffers in a row (a looping sample with no data) must not hold the playback thread.
    for (int attempt = 0; attempt < 8; attempt++) {
        // The previous buffer was the last one: a looping voice rewinds its sample, any other has
        // ended.
        if (!voice->more_data) {
            if (!voice->loop) {
                return 0;
            }
            proto->reset_buffer(sample, false, 0);
        }
        uint8_t *buffer = nullptr;
        uint32_t length = 0;
        audioio_get_buffer_result_t result = proto->get_buffer(sample, false, 0, &buffer, &length);
        voice->half_used = false;
        // An error ends the voice even when it loops.
        if (result == GET_BUFFER_ERROR) {
            voice->more_data = false;
            voice->buffer_length = 0;
            return 0;
        }
        voice->more_data = result == GET_BUFFER_MORE_DATA;
        voice->remaining_buffer = (uint32_t *)buffer;
        // Whole words are counted, so trailing bytes are dropped: 6 bytes count as 1 word.
        voice->buffer_length = length / sizeof(uint32_t);
        if (voice->buffer_length > 0) {
            return 1;
        }
    }
    return -1;
}

// Adds one voice to the output, or overwrites it when voices_active is false, since the buffer
// then still holds old audio. Each pass handles a run limited by the output left, the input left
// and the step cap, and a new input buffer is fetched once the current one is used up.
static void mix_one_voice(audiomixer_mixer_obj_t *self, audiomixer_mixervoice_obj_t *voice, bool voices_active,
    uint32_t *word_buffer, uint32_t length) {
    ov_obj_t sample = voice->sample;
    const audiosample_base_t *in = (const audiosample_base_t *)OV_OBJ_TO_PTR(sample);
    bool mono_to_stereo = self->base.channel_count == 2 && in->channel_count == 1;
    bool bits16 = self->base.bits_per_sample == 16;
    bool is_unsigned = !self->base.samples_signed;
    const ov_float_t q15_max = 32767.0f / 32768.0f;
    uint32_t j = 0;
    while (j < length) {
        if (voice->buffer_length == 0) {
            int got = voice_next_buffer(voice, sample);
            if (got <= 0) {
                // Clearing the sample makes the voice idle. After -1 it is kept, so the next
                // output buffer tries again.
                if (got == 0) {
                    voice->sample = OV_OBJ_NULL;
                }
                // The first voice must leave the whole buffer written, because later voices add to
                // it. For a later voice the earlier sum simply stays.
                if (!voices_active) {
                    memset(word_buffer + j, 0, (length - j) * sizeof(uint32_t));
                }
                return;
            }
        }
        // Counted in output words. Each mono halfword fills one stereo word, so 10 input words
        // with half_used set give 19.
        uint32_t available = mono_to_stereo ? voice->buffer_length * 2 - voice->half_used : voice->buffer_length;
        uint32_t n = length - j;
        if (available < n) {
            n = available;
        }
        if (n > 256u * self->base.channel_count) {
            n = 256u * self->base.channel_count;
        }
        shared_bindings_synthio_lfo_tick(self->base.sample_rate, (uint16_t)(n / self->base.channel_count));
        // The slots are read after the tick and once per step, so a block can change level and
        // panning within one output buffer.
        ov_float_t level = synthio_block_slot_get_limited(&voice->level, 0.0f, 1.0f);
        int32_t pan = synthio_block_slot_get_scaled(&voice->panning, -q15_max, q15_max);
        uint32_t left, right;
        audiomixer_channel_levels(level, pan, self->base.channel_count == 2, &left, &right);
        ov_float_t ml = (ov_float_t)left / 32767.0f;
        ov_float_t mr = (ov_float_t)right / 32767.0f;

        const uint32_t *src = voice->remaining_buffer;
        uint32_t *out = word_buffer + j;
        if (mono_to_stereo) {
            const uint16_t *halves = (const uint16_t *)src + voice->half_used;
            for (uint32_t i = 0; i < n; i++) {
                uint32_t v = scale_input(halves[i], bits16, is_unsigned, true, ml, mr);
                out[i] = voices_active ? (bits16 ? add16_sat(out[i], v) : add8_sat(out[i], v)) : v;
            }
            // With half_used set and n = 4, used is 5: the voice moves on 2 words and half_used
            // stays set. Using up all the input makes used even, so half_used is clear whenever
            // buffer_length reaches 0.
            uint32_t used = voice->half_used + n;
            voice->remaining_buffer += used / 2;
            voice->buffer_length -= used / 2;
            voice->half_used = used & 1;
        } else {
            for (uint32_t i = 0; i < n; i++) {
                uint32_t v = scale_input(src[i], bits16, is_unsigned, false, ml, mr);
                out[i] = voices_active ? (bits16 ? add16_sat(out[i], v) : add8_sat(out[i], v)) : v;
            }
            voice->remaining_buffer += n;
            voice->buffer_length -= n;
        }
        j += n;
    }
}

// Lets two channels read the same mix. A channel whose count equals read_count has taken every
// buffer and causes a new mix; a channel that is behind gets the latest one. If left asks first,
// it mixes and both counts become 1; right, still at 0, then receives that same buffer. Without
// single_channel_output just the left count is used, so each call mixes.
audioio_get_buffer_result_t audiomixer_mixer_get_buffer(ov_obj_t self_in, bool single_channel_output,
    uint8_t channel, uint8_t **buffer, uint32_t *buffer_length) {
    audiomixer_mixer_obj_t *self = (audiomixer_mixer_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (audiosample_deinited(&self->base)) {
        *buffer = nullptr;
        *buffer_length = 0;
        return GET_BUFFER_ERROR;
    }
    if (!single_channel_output) {
        channel = 0;
    }
    uint32_t *channel_read_count = channel == 1 ? &self->right_read_count : &self->left_read_count;
    *buffer_length = self->len;
    if (*channel_read_count == self->read_count) {
        uint32_t *word_buffer = self->use_first_buffer ? self->first_buffer : self->second_buffer;
        // Flipped before mixing, so from here on the flag names the next buffer and the branch
        // below finds the latest one by taking the opposite.
        self->use_first_buffer = !self->use_first_buffer;
        uint32_t n_words = self->len / sizeof(uint32_t);
        bool voices_active = false;
        for (uint8_t v = 0; v < self->voice_count; v++) {
            audiomixer_mixervoice_obj_t *voice = self->voice[v];
            if (voice->sample == OV_OBJ_NULL) {
                continue;
            }
            mix_one_voice(self, voice, voices_active, word_buffer, n_words);
            // Set even if the voice ended at once, as its silence has already filled the buffer.
            voices_active = true;
        }
        if (!voices_active) {
            memset(word_buffer, 0, n_words * sizeof(uint32_t));
        }
        // The voices were summed as signed values; flipping each sample's top bit gives the
        // unsigned form, where silence is 0x8000 or 0x80.
        if (!self->base.samples_signed) {
            uint32_t flip = self->base.bits_per_sample == 16 ? 0x80008000u : 0x80808080u;
            for (uint32_t i = 0; i < n_words; i++) {
                word_buffer[i] ^= flip;
            }
        }
        self->read_count++;
        *buffer = (uint8_t *)word_buffer;
    } else {
        *buffer = (uint8_t *)(self->use_first_buffer ? self->second_buffer : self->first_buffer);
    }
    (*channel_read_count)++;
    // The right channel starts one sample into the interleaved data.
    if (channel == 1) {
        *buffer += self->base.bits_per_sample / 8;
    }
    // Idle voices do not end the stream: the mixer goes on giving silence.
    return GET_BUFFER_MORE_DATA;
}
