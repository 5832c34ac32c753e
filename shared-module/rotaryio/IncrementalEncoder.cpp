// The quadrature decoding step of rotaryio encoders, independent of how edges are seen.
#include "shared-bindings/rotaryio/IncrementalEncoder.h"

// Indexed by old_state << 2 | new_state: +1 for a transition one way, -1 the other, 0 for no
// change or an impossible jump of both phases.
static const int8_t transitions[16] = {0, -1, +1, 0, +1, 0, 0, -1, -1, 0, 0, +1, 0, +1, -1, 0};

void shared_module_softencoder_state_update(rotaryio_incrementalencoder_obj_t *self, uint8_t new_state) {
    new_state &= 3;
    uint8_t index = (uint8_t)(self->state << 2 | new_state);
    int8_t sub = (int8_t)(self->sub_count + transitions[index & 15]);
    self->state = new_state;
    if (sub >= self->divisor) {
        self->position = self->position + 1;
        sub = 0;
    } else if (sub <= -self->divisor) {
        self->position = self->position - 1;
        sub = 0;
    }
    self->sub_count = sub;
}
