/*
 * Records one moment per process: a static flag lets only the first call go on. It is set before
 * the environment is read, so a first call with the variable unset or empty uses up the chance
 * too.
 */
#include "platform/startup_probe.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace zelvora::platform {

void note_first_bridge_answer() {
    static bool noted = false;
    if (noted) return;
    noted = true;
    const char* target = std::getenv("ZELVORA_STARTUP_PROBE");
    if (!target || !*target) return;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::ofstream(target, std::ios::trunc) << now.count() << "\n";
}

}  // namespace zelvora::platform
