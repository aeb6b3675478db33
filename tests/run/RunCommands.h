#pragma once
// The end-to-end runs against kadenzo-psu-sim: their steps, and what the supply hears, as
// the simulator's trace writes the lines.
#include "SimAppFixture.h"
#include "behaviour/SequenceEditor.h"
#include "sequence/SequenceTable.h"

#include <string>
#include <vector>

namespace kadenzo::test {

// The program on the simulator, which traces into its data folder (start it with
// {"--trace", "@/trace.txt"}).
class SimRunFixture : public SimAppFixture {
protected:
    // `n` steps into the editor's table: i.00 V, 0.i0 A, no comment.
    void steps(int n) {
        std::vector<StepTexts> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({std::to_string(i) + ".00", "0." + std::to_string(i) + "0", ""});
        ctx().editor->table().replaceSteps(rows);
    }
    // The command lines the supply received, in order, with their times.
    std::vector<TraceLine> commands() {
        std::vector<TraceLine> lines;
        for (const TraceLine& l : readTrace(sim->file("trace.txt")))
            if (l.text.rfind("> ", 0) != 0 && l.text.rfind("# ", 0) != 0)
                lines.push_back(l);
        return lines;
    }
    // The same lines' texts.
    std::vector<std::string> commandTexts() {
        std::vector<std::string> texts;
        for (const TraceLine& l : commands())
            texts.push_back(l.text);
        return texts;
    }
};

// An automatic run of the steps 1.00 V/0.10 A, 2.00/0.20 and 3.00/0.30 with "Auto DC ON" and
// "Auto DC OFF" ticked and the LF line end: identification (after a bare line end), each step and
// its status exchange (the last step twice), then "OFF".
inline std::vector<std::string> threeStepRunCommands() {
    const std::vector<std::string> poll = {"out?\\n", "m?\\n", "io?\\n"};
    std::vector<std::string> want = {"\\n", "*idn?\\n", "\\n", "v 1.00\\n", "i 0.10\\n", "ON\\n"};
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

// The lines that are not queries nor bare line ends: what changed something on the supply.
inline std::vector<std::string> withoutQueries(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (!line.ends_with("?\\n") && line != "\\n")
            kept.push_back(line);
    return kept;
}

} // namespace kadenzo::test
