#pragma once
// What the supply hears from the end-to-end runs, as the simulator's trace writes the lines.
#include <string>
#include <vector>

namespace kadenzo::test {

// An automatic run of the steps 1.00 V/0.10 A, 2.00/0.20 and 3.00/0.30 with "Auto DC ON" and
// "Auto DC OFF" ticked and the LF line end: identification, each step and its status
// exchange (the last step twice), then "OFF".
inline std::vector<std::string> threeStepRunCommands() {
    const std::vector<std::string> poll = {"out?\\n", "m?\\n", "io?\\n"};
    std::vector<std::string> want = {"*idn?\\n", "\\n", "v 1.00\\n", "i 0.10\\n", "ON\\n"};
    auto add = [&](const std::vector<std::string>& lines) {
        want.insert(want.end(), lines.begin(), lines.end());
    };
    add(poll);
    add({"v 2.00\\n", "i 0.20\\n"});
    add(poll);
    add({"v 3.00\\n", "i 0.30\\n"});
    add(poll);
    add({"v 3.00\\n", "i 0.30\\n"});
    add(poll);
    add({"OFF\\n"});
    return want;
}

// The lines that are not queries: what changed something on the supply.
inline std::vector<std::string> withoutQueries(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (!line.ends_with("?\\n"))
            kept.push_back(line);
    return kept;
}

} // namespace kadenzo::test
