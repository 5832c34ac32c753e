// The sample protocol of synthio.Synthesizer: 256 frames per pass, then the extra blocks ticked.
#include "shared-bindings/synthio/Synthesizer.h"

void synthio_synthesizer_reset_buffer(ov_obj_t self_in, bool single_channel_output, uint8_t channel) {
    synthio_synthesizer_obj_t *self = (synthio_synthesizer_obj_t *)OV_OBJ_TO_PTR(self_in);
    synthio_synth_reset_buffer(&self->synth, single_channel_output, channel);
}

audioio_get_buffer_result_t synthio_synthesizer_get_buffer(ov_obj_t self_in, bool single_channel_output,
    uint8_t channel, uint8_t **buffer, uint32_t *buffer_length) {
    synthio_synthesizer_obj_t *self = (synthio_synthesizer_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (synthio_synth_deinited(&self->synth)) {
        *buffer_length = 0;
        return GET_BUFFER_ERROR;
    }
    // Refilled before each call, so a full pass is always due; no event timing limits it as in a
    // MIDI track.
    self->synth.span.dur = SYNTHIO_MAX_DUR;
    synthio_synth_synthesize(&self->synth, buffer, buffer_length, single_channel_output ? channel : 0);
    size_t n;
    ov_obj_t *items;
    ov_obj_list_get(self->blocks, &n, &items);
    // Blocks listed here advance even when no note uses them. This follows the synthesis because
    // that starts the new tick; a block already read in this tick just returns its stored value.
    // Items that are not blocks are skipped.
    for (size_t i = 0; i < n; i++) {
        ov_obj_t item = items[i];
        if (synthio_block_get_proto(item) != nullptr) {
            synthio_block_slot_t slot = {item};
            synthio_block_slot_get(&slot);
        }
    }
    // A synthesizer has no end: with no notes it goes on delivering passes.
    return GET_BUFFER_MORE_DATA;
}
