// `kelvantir --drive DIR`: a folder of the computer mirrored onto the board's drive through
// the simulated USB host, as a person editing files on the USB drive would.
#pragma once

// Starts the simulated USB host. `folder` (or null) is mirrored onto the drive; `commands`
// (or null) is a file or pipe whose lines "write SECTOR HEX" the host sends as raw write
// commands. `own_files` (null-terminated list, or null) are the simulator's own files, never
// mirrored. False when nothing could be started.
bool drive_mirror_start(const char *folder, const char *commands, const char *const *own_files);
