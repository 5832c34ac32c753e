// `kelvantir run FILE.py [ARGS]`: one file in a fresh interpreter, for tests and benchmarks.
// The console is the process's stdin and stdout (ov_hal_* reach it); no flash image, no USB
// and no background contexts are set up.
#pragma once

// argv[0] is the file to run, argv[1..argc-1] its arguments (sys.argv is argv[0..argc-1]).
// Returns the process exit status.
int kelvantir_run_file(int argc, char **argv);
