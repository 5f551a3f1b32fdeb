// Ctrl-C (SIGINT) and a polite kill (SIGTERM) as a request to stop: the
// handler only records the signal, and the program's own loop ends its run
// and cleans up as it does for any other stop, then ends as that signal's
// default action would (exit status 128 + the signal's number in a shell).
//
// Main thread only, but for the handler itself.
#pragma once

// Installs the handlers for SIGINT and SIGTERM, leaving either ignored where
// it was ignored at start (a background job's SIGINT). Call it before SDL_Init:
// SDL installs handlers of its own (which turn both signals into the window
// manager's close request) only where it finds the default action.
void catch_stop_signals();

// 0, or the first of SIGINT and SIGTERM caught since catch_stop_signals.
int stop_signal();

// Flushes every output stream, then ends the process as the signal's
// default action does (never returns).
[[noreturn]] void end_by_signal(int sig);

// The default actions back and nothing caught (for tests).
void stop_signal_reset();
