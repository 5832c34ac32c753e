// audiomp3.MP3Decoder(file, buffer=None): the Python-facing type.
#pragma once

#include "shared-module/audiomp3/MP3Decoder.h"

extern const ov_obj_type_t audiomp3_mp3file_type;
