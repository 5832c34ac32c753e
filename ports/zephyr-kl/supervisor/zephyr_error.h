// Operating-system error codes as Python exceptions.
#pragma once

// Returns at once for 0; otherwise logs the code's name and raises OSError(-err).
void raise_zephyr_error(int err);
