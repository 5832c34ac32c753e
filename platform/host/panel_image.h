// The frame-buffer images of the simulated display panels.
#pragma once

#include <stdint.h>

// Writes a binary PPM of width * height RGB triples whose header carries the comment
// "# pixels_written N"; it is written beside path and renamed there, so that a reader never
// sees half an image. False when it could not be written.
bool host_panel_write_ppm(const char *path, uint64_t pixels_written, unsigned width, unsigned height,
    const uint8_t *rgb);
