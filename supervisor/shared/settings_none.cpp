// The supervisor's settings before /settings.toml can be read: every key is absent, so the
// defaults apply. Replaced by the settings reader.
#include "supervisor/shared/settings_hooks.h"

bool supervisor_settings_get_int(const char *key, int32_t *value) {
    (void)key;
    (void)value;
    return false;
}
