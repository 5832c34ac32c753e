// `kelvantir run` in a build without an interpreter.
#include <stdio.h>

#include "platform/host/run_file.h"

int kelvantir_run_file(int argc, char **argv) {
    (void)argc;
    (void)argv;
    fputs("kelvantir run: no interpreter in this build\n", stderr);
    return 2;
}
