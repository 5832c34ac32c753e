// The version banner, set when the build is configured.
#include "supervisor/shared/run_cycle.h"

#ifndef OV_VERSION
#define OV_VERSION "0.0.0"
#endif
#ifndef OV_BUILD_DATE
#define OV_BUILD_DATE "unknown date"
#endif

const char supervisor_version_banner[] = "Kelvantir " OV_VERSION " on " OV_BUILD_DATE "; FRDM-MCXN947 with MCXN947";

// The bare version, as the status bar shows it.
const char supervisor_version_text[] = OV_VERSION;
