// Standard input, output and error, held open for the whole run.
#pragma once

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a program started with
// `2>&-`), before anything else is opened. Otherwise the next file, socket or terminal opened
// takes that number, and what the program writes to standard output or error lands in it: a
// message in the X server's connection, or in an animation opened for reading and writing.
void OpenClosedStandardStreams();

}  // namespace platform
