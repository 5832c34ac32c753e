// The (key, default=None) arguments of the two settings readers, os.getenv and
// supervisor.get_setting.
#pragma once

#include "py/obj.h"

// The key's text (TypeError naming `key` unless it is a str); the default goes to *default_out.
const char *kl_parse_setting_args(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args, ov_obj_t *default_out);
