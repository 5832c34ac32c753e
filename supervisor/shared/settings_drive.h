// Points the settings reader at /settings.toml on a mounted FAT volume (nullptr: no drive).
#pragma once

#include "lib/fatfs/ff.h"

void settings_use_drive(FATFS *fs);
