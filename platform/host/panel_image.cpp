// PPM images of the simulated display panels, written whole or not at all.
#include "platform/host/panel_image.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Builds the PPM under a temporary name and moves it to path as the last step; a failure at any
// earlier step returns false and leaves a file already at path untouched.
bool host_panel_write_ppm(const char *path, uint64_t pixels_written, unsigned width, unsigned height,
    const uint8_t *rgb) {
    size_t n = strlen(path) + 5;
    char *tmp = (char *)malloc(n);
    if (tmp == nullptr) {
        return false;
    }
    snprintf(tmp, n, "%s.tmp", path);
    bool ok = false;
    FILE *f = fopen(tmp, "wb");
    if (f != nullptr) {
        fprintf(f, "P6\n# pixels_written %llu\n%u %u\n255\n", (unsigned long long)pixels_written, width, height);
        size_t count = (size_t)width * height;
        ok = fwrite(rgb, 3, count, f) == count;
        // fclose comes first so that the file is closed even after a short write.
        ok = fclose(f) == 0 && ok && rename(tmp, path) == 0;
    }
    free(tmp);
    return ok;
}
