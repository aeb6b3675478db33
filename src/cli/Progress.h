#pragma once
// What the command-line runner tells on standard error while a run goes on: one line per
// step when nobody watches a terminal (a log, a script), or one line kept up to date with
// the step, the pass and the time left when somebody does.
#include <cstdint>
#include <string>

namespace kadenzo {

// How long an automatic run of `steps` steps and `passes` passes lasts, from its first
// step to its completion: every step is held one step time, the last of a pass included.
// A table of one step plays one pass, held two step times.
long long runLengthMs(int32_t steps, int32_t passes, int32_t stepMs);

// "1:05", "1:00:00": a time left, rounded up to whole seconds.
std::string clockText(long long ms);

// "step 3/10 pass 1/2: 2.00 V 0.20 A comment"
std::string stepLine(int32_t step, int32_t steps, int32_t pass, int32_t passes,
                     const std::string& volts, const std::string& amps, const std::string& comment);

// "step 3/10  pass 1/2  0:12 left"
std::string statusLine(int32_t step, int32_t steps, int32_t pass, int32_t passes, long long msLeft);

} // namespace kadenzo
