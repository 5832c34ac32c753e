// synthio.Synthesizer: the synthesizer record and the list of blocks it ticks.
#pragma once

#include "shared-module/synthio/__init__.h"

typedef struct {
    synthio_synth_t synth;
    ov_obj_t blocks; // list
} synthio_synthesizer_obj_t;

void synthio_synthesizer_reset_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel);
audioio_get_buffer_result_t synthio_synthesizer_get_buffer(ov_obj_t self, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length);
