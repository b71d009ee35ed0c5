#include "frontend/program.h"

#include "device/discovery.h"
#include "frontend/dispatcher.h"
#include "common/log.h"
#include "platform/files.h"

int32_t qrelnvm_main(int argc, char** argv) {
    qrelnvm_log_init(platform::log_files());
    qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_DEBUG, "Halvorin Management Utility Version v%u.%u.%u.%u\n",
                QRELNVM_VERSION_MAJOR, QRELNVM_VERSION_MINOR, QRELNVM_VERSION_BUILD, QRELNVM_VERSION_PATCH);
    int32_t exit_code = qrel_nvm_discover_devices();
    if (exit_code != 0) {
        qrelnvm_log(LOG_DEST_CONSOLE, LOG_LEVEL_INFO,
                    "No supported devices found. Please make sure all the required drivers are loaded properly\n");
    } else {
        exit_code = cliHelper(argc, argv);
    }
    qrelnvm_log_close();
    return exit_code;
}
