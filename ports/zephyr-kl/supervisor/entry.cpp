// The board's entry, called by the system once its own start-up is done.
#include "platform/kernel.h"
#include "supervisor/shared/run_cycle.h"

int app_main(void) {
    return kelvantir_main();
}
