// Where the time of one quick diff goes, phase by phase, on the generated IOS
// pair: each round runs in a fresh child process, so every phase pays for its
// fresh pages as the real command does.
#pragma once

namespace pelmora::bench {

// Prints the median milliseconds of each phase over `rounds` rounds to stdout.
// Returns 0, or 1 when a round failed.
int print_phase_table(int rounds);

}  // namespace pelmora::bench
