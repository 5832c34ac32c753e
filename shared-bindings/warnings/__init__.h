// The warnings module: one global policy for non-fatal conditions, reset for every run.
#pragma once

typedef enum {
    WARNINGS_DEFAULT = 0,
    WARNINGS_ERROR = 1,
    WARNINGS_IGNORE = 2,
    WARNINGS_ALWAYS = 3,
} warnings_action_t;

// Back to the default action; called between runs so that no program inherits a filter.
void warnings_reset(void);
