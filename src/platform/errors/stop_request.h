// The request to end the program: set when a signal asks for it (SIGTERM,
// SIGHUP, SIGINT and the others the terminal catches) or the terminal goes
// away; and Hangup, the exception with which a wait leaves once it is set.
//
// Every wait of the program looks at the request: the keyboard's waits for
// a key, and every loop that waits on the disk, a lock or another station
// (lock retries, build-lock and index-lock waits, VARN.DAT's lock), at
// least every few milliseconds. Hangup unwinds to the main routine, which
// ends the program as its shutdown does (tables closed, terminal given back).
#pragma once

namespace varn {

// Thrown by a wait once the program is asked to end.
struct Hangup {};

namespace stop_request {

// Sets the request. Async-signal-safe.
void raise() noexcept;
bool raised() noexcept;
// Clears it (a terminal taken anew; tests).
void clear() noexcept;
// Throws Hangup when the request is set: a wait's look at it.
void leave_if_raised();

}  // namespace stop_request
}  // namespace varn
