// The filter effect: blocks of up to 256 frames split by channel, passed through every biquad
// in order and mixed back with the dry input.
#include "shared-module/audiofilters/Filter.h"

#include <string.h>

#include "py/runtime.h"

// Runs the input through a replaceable chain of biquads and blends the result with the dry signal.
// The setter installs the chain and sizes the filter states; the shared effect frame then calls
// filter_process for each chunk, which sorts the samples by channel into filter_buffer, filters
// them there in place and interleaves them again. Chain and states are shared between the setter
// and the processing, so the setter's order of assignments matters.
static void filter_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first);

void common_hal_audiofilters_filter_construct(audiofilters_filter_obj_t *self, ov_obj_t mix, uint32_t buffer_size,
    uint8_t bits_per_sample, bool samples_signed, uint8_t channel_count, uint32_t sample_rate) {
    // The chain is emptied before anything is allocated, because a failed allocation raises and
    // would leave these fields unset. set_filter also relies on filter_states_len starting at 0.
    self->filter_buffer = nullptr;
    self->filter_objs = nullptr;
    self->filter_objs_len = 0;
    self->filter_states = nullptr;
    self->filter_states_len = 0;
    self->filter = ov_const_none;
    audioeffect_construct(&self->effect, filter_process, buffer_size, bits_per_sample, samples_signed, channel_count,
        sample_rate);
    synthio_block_assign_slot(mix ? mix : ov_obj_new_float(1.0f), &self->mix, OV_QSTR_mix);
    self->filter_buffer = (int32_t *)audioeffect_alloc(&self->effect,
        (size_t)AUDIOFILTERS_FILTER_BLOCK * channel_count * sizeof(int32_t));
}

void common_hal_audiofilters_filter_set_filter(audiofilters_filter_obj_t *self, ov_obj_t filter, const ov_obj_t *biquads,
    uint32_t n) {
    const uint32_t cc = self->effect.base.channel_count;
    ov_obj_t *objs = nullptr;
    if (n) {
        // The array is copied, so the caller's list need not outlive the call. Both allocations
        // come before the chain is touched; if one raises, the old chain stays in place.
        objs = (ov_obj_t *)m_malloc(n * sizeof(ov_obj_t));
        memcpy(objs, biquads, n * sizeof(ov_obj_t));
    }
    // The states grow and keep their history, so a filter swapped while playing does not click.
    if (n * cc > self->filter_states_len) {
        // Two stereo biquads use 4 states; going to three allocates 6, copies the 4 and leaves the
        // last 2 at zero. Going back to one keeps all 6.
        biquad_filter_state *states = (biquad_filter_state *)m_malloc_without_collect(n * cc * sizeof(biquad_filter_state));
        memset(states, 0, n * cc * sizeof(biquad_filter_state));
        if (self->filter_states_len) {
            memcpy(states, self->filter_states, self->filter_states_len * sizeof(biquad_filter_state));
        }
        self->filter_states = states;
        self->filter_states_len = n * cc;
    }
    // The length drops to zero first and rises last, so a chunk starting in between finds an empty
    // chain instead of a length that does not fit its array.
    self->filter_objs_len = 0;
    self->filter_objs = objs;
    self->filter_objs_len = n;
    self->filter = filter;
}

void audiofilters_filter_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    (void)single_channel_output;
    (void)channel;
    audiofilters_filter_obj_t *self = (audiofilters_filter_obj_t *)OV_OBJ_TO_PTR(self_in);
    audioeffect_reset_buffers(&self->effect);
    // This covers the states beyond the current chain too, since a longer chain set later would
    // take them up with their old history.
    for (uint32_t s = 0; s < self->filter_states_len; s++) {
        synthio_biquad_filter_reset(&self->filter_states[s]);
    }
}

static void filter_process(audioeffect_base_t *effect, const uint8_t *in, uint8_t *out, uint32_t n, uint32_t first) {
    audiofilters_filter_obj_t *self = (audiofilters_filter_obj_t *)effect;
    ov_float_t mix = synthio_block_slot_get_limited(&self->mix, 0.0f, 1.0f);
    const uint32_t nb = self->filter_objs_len;
    if (in == nullptr) {
        // The biquads are still ticked once for the chunk although there is nothing to filter.
        for (uint32_t k = 0; k < nb; k++) {
            common_hal_synthio_biquad_tick(self->filter_objs[k]);
        }
        audioeffect_copy(effect, nullptr, out, n);
        return;
    }
    if (mix <= 0.01f || nb == 0) {
        audioeffect_copy(effect, in, out, n);
        return;
    }
    const uint32_t cc = effect->base.channel_count;
    const bool bits16 = effect->base.bits_per_sample == 16;
    // A chunk holds at most 256 frames, so one block takes it whole.
    uint32_t count[2] = {0, 0};
    for (uint32_t i = 0; i < n; i++) {
        // Parity is taken from the position in the output buffer, not in the chunk. With
        // single-channel output all samples land in one half and the other count stays 0.
        uint32_t c = audioeffect_is_right(effect, first + i) ? 1 : 0;
        if (count[c] < AUDIOFILTERS_FILTER_BLOCK) {
            self->filter_buffer[c * AUDIOFILTERS_FILTER_BLOCK + count[c]++] = audioeffect_in(effect, in, i);
        }
    }
    for (uint32_t k = 0; k < nb; k++) {
        // One tick serves both channels, so left and right are filtered with the same settings.
        // Each biquad overwrites the block, which makes its output the next one's input.
        common_hal_synthio_biquad_tick(self->filter_objs[k]);
        for (uint32_t c = 0; c < cc; c++) {
            if (count[c]) {
                synthio_biquad_filter_samples(self->filter_objs[k], &self->filter_states[k * cc + c],
                    self->filter_buffer + c * AUDIOFILTERS_FILTER_BLOCK, count[c]);
            }
        }
    }
    uint32_t taken[2] = {0, 0};
    for (uint32_t i = 0; i < n; i++) {
        uint32_t c = audioeffect_is_right(effect, first + i) ? 1 : 0;
        int32_t x = audioeffect_in(effect, in, i);
        // Samples are taken back in the order they were stored; one that did not fit the block
        // would pass through dry.
        int32_t y = taken[c] < count[c] ? self->filter_buffer[c * AUDIOFILTERS_FILTER_BLOCK + taken[c]++] : x;
        int32_t v = (int32_t)((ov_float_t)x * (1.0f - mix) + (ov_float_t)y * mix);
        audioeffect_out(effect, out, i, bits16 ? synthio_mix_down_sample(v, 7151) : v);
    }
}
