// A filesystem object over a host directory, so that `kelvantir run` sees the script's folder
// as the drive through the same filesystem layer as the board.
#pragma once

// Mounts `dir` (a host path) at "/" as the whole mount table, with the current directory "/".
void ov_vfs_hostdir_mount_root(const char *dir);
