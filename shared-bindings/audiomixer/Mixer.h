// audiomixer.Mixer and audiomixer.MixerVoice, the Python-facing layer.
#pragma once

#include "shared-module/audiomixer/Mixer.h"

extern const ov_obj_module_t ov_module_audiomixer;
