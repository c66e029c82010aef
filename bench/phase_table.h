// Where the time of one quick diff goes, phase by phase, on the generated IOS
// pair: each round runs in a fresh process of the benchmark program, so every
// phase pays for its fresh pages as the real command does.
#pragma once

namespace pelmora::bench {

// The flag with which the table runs this program again for one round.
inline constexpr const char* kPhaseRoundFlag = "--phase-round";

// One round on the pair in `folder`: prints the milliseconds of each phase.
int run_phase_round(const char* folder);

// Prints the median milliseconds of each phase over `rounds` rounds to stdout.
// Returns 0, or 1 when a round failed.
int print_phase_table(int rounds);

}  // namespace pelmora::bench
