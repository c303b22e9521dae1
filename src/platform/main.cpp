/*
 * Starts the desktop program and passes its answer on as the exit status.
 */
#include "platform/platform.h"

int main(int argc, char** argv) { return zelvora::platform::run_desktop(argc, argv); }
