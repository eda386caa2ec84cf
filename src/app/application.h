#pragma once

// Start-up, the event loop and the exit status.
int run_application(int argc, char **argv);
