// The one interpreter state record of the firmware.
#include "py/ovstate.h"

ov_state_ctx_t ov_state_ctx;
