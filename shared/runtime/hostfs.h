// The host folder behind `kelvantir run`: file imports and file reading.
#ifndef OV_SHARED_RUNTIME_HOSTFS_H
#define OV_SHARED_RUNTIME_HOSTFS_H

// The folder that holds the script becomes the drive's root.
void ov_hostfs_set_root_from_script(const char *script_path);

#endif
