// The os module's operations on the one directory tree of the filesystem layer.
#pragma once

#include "py/obj.h"

ov_obj_t common_hal_os_path_abspath_obj(ov_obj_t path);
void common_hal_os_chdir(const char *path);
ov_obj_t common_hal_os_getcwd(void);
// The value of a settings key as a str, or default_val.
ov_obj_t common_hal_os_getenv(const char *key, ov_obj_t default_val);
ov_obj_t common_hal_os_listdir(const char *path);
ov_obj_t common_hal_os_ilistdir(const char *path);
void common_hal_os_mkdir(const char *path);
void common_hal_os_remove(const char *path);
void common_hal_os_rename(const char *old_path, const char *new_path);
void common_hal_os_rmdir(const char *path);
ov_obj_t common_hal_os_stat(const char *path);
ov_obj_t common_hal_os_statvfs(const char *path);
void common_hal_os_utime(const char *path, ov_obj_t times);
void common_hal_os_sync(void);
ov_obj_t common_hal_os_uname(void);
// Fills buffer from the port's secure random source; false when it cannot.
bool common_hal_os_urandom(uint8_t *buffer, uint32_t length);

extern const ov_obj_module_t ov_module_os;
