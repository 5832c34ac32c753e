// The supervisor's integer keys from /settings.toml.
#pragma once

#include <stdint.h>

// Stores the key's integer value in *value and returns true; leaves *value alone otherwise.
bool supervisor_settings_get_int(const char *key, int32_t *value);
