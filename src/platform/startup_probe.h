#pragma once
// Start-up measurement for the benchmark: when ZELVORA_STARTUP_PROBE names a
// file, the wall-clock time of the page's first bridge answer is written
// there once (microseconds since 1970).

namespace zelvora::platform {

void note_first_bridge_answer();

}  // namespace zelvora::platform
