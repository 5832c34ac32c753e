// The msgpack module: MessagePack values written to and read from streams.
#pragma once

#include "py/obj.h"

extern const ov_obj_module_t ov_module_msgpack;

// Writes obj to stream_obj (a stream with write); default_handler (or null) turns values the
// format has no encoding for into ones it has.
void common_hal_msgpack_pack(ov_obj_t obj, ov_obj_t stream_obj, ov_obj_t default_handler);
// Reads one value from stream_obj (a stream with read); ext_hook (or null) is called with the
// code and data of each extension, and arrays become lists or, without use_list, tuples.
ov_obj_t common_hal_msgpack_unpack(ov_obj_t stream_obj, ov_obj_t ext_hook, bool use_list);
