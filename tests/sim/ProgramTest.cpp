// kadenzo-psu-sim end to end: a child process, its pseudo-terminal opened with
// POSIX calls as a serial program opens it, its console and its trace.
#include "SimProcess.h"
#include "sim/Text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace kadenzo::test {
namespace {

namespace fs = std::filesystem;
using sim::traceText;

// Reads the link's stored target through the error_code overload. A path that is missing or is not
// a symlink gives nullopt instead of throwing.
std::optional<std::string> linkTarget(const std::string& link) {
    std::error_code ec;
    auto target = fs::read_symlink(link, ec);
    if (ec)
        return std::nullopt;
    return target.string();
}

// The port link resolves to the very pseudo-terminal the simulator reports. By default a CR or an
// LF each end a query line.
TEST(SimProgram, LinksItsPortAndAnswersOnIt) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready()) << sim.errors();
    ASSERT_EQ(linkTarget(sim.link()), sim.device());

    PtyPeer port(sim.link());
    ASSERT_TRUE(port.isOpen());
    port.write("*idn?\r");
    // traceText shows the newline as a backslash and n, so a failed comparison prints readably.
    EXPECT_EQ(traceText(port.readLine()), "BRENNIK,KM 417R,0,1.12\\n");
    port.write("out?\n");
    EXPECT_EQ(traceText(port.readLine()), "Out OFF\\n");
    // Bytes pass unchanged: a setting answered back exactly, nothing echoed.
    port.write("v 12.5\rv?\r");
    EXPECT_EQ(traceText(port.readLine()), "V12.50\\n");
    // An empty read window after the reply shows that nothing else arrived.
    EXPECT_EQ(port.readFor(30), "");
}

TEST(SimProgram, OptionsChooseThePortModelFirmwareAndLoad) {
    // Port 7 puts the link at COM7 and leaves COM1 absent. On 10 ohm with 12 V and 1 A set, 12/10
    // = 1.2 A would exceed the limit. The supply therefore reports current mode ("M: I") and 1.00
    // × 10 = 10.00 V out. The old firmware reports version 1.10.
    SimProcess sim({"--port", "7", "--model", "826", "--firmware=old", "--load", "10"});
    ASSERT_TRUE(sim.ready()) << sim.errors();
    EXPECT_FALSE(fs::exists(sim.link(1)));
    PtyPeer port(sim.link(7));
    ASSERT_TRUE(port.isOpen());
    port.write("*idn?\n"); // old firmware: LF ends nothing
    EXPECT_EQ(port.readFor(60), "");
    port.write("\r*idn?\r"); // the CR ends that line (no command), then a real query
    EXPECT_EQ(port.readLine(), "BRENNIK,VD 826R,0,1.10\n");
    port.write("v 12\ri 1\rON\rm?\rvo?\r");
    EXPECT_EQ(port.readLine(), "M: I\n");
    EXPECT_EQ(port.readLine(), "V10.00\n");
}

TEST(SimProgram, RefusesBadOptions) {
    // Each option error must end the program with exit status 2: a port out of range or not a
    // number, an unknown model or firmware, a negative load, a latency that is not a number,
    // --trace without its value, a missing data folder or an unknown option.
    for (std::vector<std::string> args : {std::vector<std::string>{"--port", "0"},
                                          {"--port", "257"},
                                          {"--port", "1x"},
                                          {"--model", "999"},
                                          {"--firmware", "newest"},
                                          {"--load", "-5"},
                                          {"--latency", "soon"},
                                          {"--trace"},
                                          {"--data-dir", "/no/such/folder"},
                                          {"--bogus"}}) {
        SimProcess sim(args, false);
        EXPECT_EQ(sim.finish(0), 2) << args[0];
    }
}

void makePorts(const std::string& appData) {
    fs::create_directories(appData + "/Kadenzo/ports");
}

// As kadenzo-run's --data-dir: the ports folder of DIR, not of the per-user data folder.
TEST(SimProgram, DataDirChoosesTheFolderOfItsPort) {
    // The setup callback makes the folder under the test's data folder, and "@/other" names that
    // folder. The port link then appears in other/ports, not in the default Kadenzo/ports.
    SimProcess sim({"--data-dir", "@/other"}, true,
                   [](const std::string& appData) { fs::create_directories(appData + "/other"); });
    ASSERT_TRUE(sim.ready()) << sim.errors();
    const std::string link = sim.file("other/ports/COM1");
    EXPECT_EQ(linkTarget(link), sim.device());
    EXPECT_FALSE(fs::exists(sim.link()));
    PtyPeer port(link);
    ASSERT_TRUE(port.isOpen());
    port.write("*idn?\r");
    EXPECT_EQ(port.readLine(), "BRENNIK,KM 417R,0,1.12\n");
    EXPECT_EQ(sim.finish(SIGTERM), 0);
    // On SIGTERM the program ends with status 0 and removes its link.
    EXPECT_FALSE(fs::is_symlink(link));
}

// A test that dies (a sanitizer's abort, a crash) takes its simulator with it.
TEST(SimProgramDeathTest, EndsWithTheTestThatStartedIt) {
    // The threadsafe style runs the death statement in a newly started copy of the test binary,
    // not a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Named after this process: the statement runs in a child of it.
    const auto pidFile = [](pid_t test) {
        return (fs::temp_directory_path() / ("kadenzo-sim-pid-" + std::to_string(test))).string();
    };
    EXPECT_DEATH(
        {
            SimProcess sim;
            std::ofstream(pidFile(getppid())) << (sim.ready() ? sim.pid() : -1);
            std::abort();
        },
        "");
    std::ifstream in(pidFile(getpid()));
    pid_t pid = -1;
    in >> pid;
    in.close();
    // The file is removed before the assertion, so a failure leaves nothing behind in the
    // temporary folder.
    fs::remove(pidFile(getpid()));
    ASSERT_GT(pid, 0);
    // Gone, or a zombie that its new parent has not reaped yet.
    const auto running = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const size_t close = text.rfind(')');
        // In /proc/<pid>/stat the state letter sits two characters after the last ')'. rfind is
        // used because the command name may itself hold ')'. A vanished process gives empty text,
        // so this yields false, and a zombie ('Z') also counts as ended.
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    };
    // Polls every 10 ms for up to 3000 ms.
    const double end = nowMs() + 3000;
    while (running() && nowMs() < end)
        usleep(10'000);
    EXPECT_FALSE(running()) << "kadenzo-psu-sim " << pid << " outlived its test";
    // Kills the simulator so a failing run does not leave it behind.
    if (running())
        kill(pid, SIGKILL);
}

// A regular file where the link belongs is left alone: the program exits with status 1 and the
// file keeps its bytes.
TEST(SimProgram, LeavesAFileWhereItsLinkWouldGo) {
    SimProcess sim({}, false, [](const std::string& appData) {
        makePorts(appData);
        std::ofstream(appData + "/Kadenzo/ports/COM1") << "keep me";
    });
    EXPECT_EQ(sim.finish(0), 1);
    EXPECT_EQ(readFile(sim.link()), "keep me");
}

TEST(SimProgram, ReplacesAStaleLinkAndRemovesItsOwnAtTheEnd) {
    // 0 sends no signal, and the console "quit" ends the program instead. Every way of ending
    // exits with status 0 and removes the link. Each round first meets a stale link to a missing
    // device, which must be replaced.
    for (int sig : {SIGTERM, SIGINT, SIGHUP, 0}) {
        SCOPED_TRACE(sig);
        SimProcess sim({}, true, [](const std::string& appData) {
            makePorts(appData);
            fs::create_symlink("/dev/no-such-tty", appData + "/Kadenzo/ports/COM1");
        });
        ASSERT_TRUE(sim.ready()) << sim.errors();
        ASSERT_EQ(linkTarget(sim.link()), sim.device());
        if (sig == 0)
            sim.command("quit");
        EXPECT_EQ(sim.finish(sig), 0);
        EXPECT_FALSE(fs::is_symlink(sim.link()));
    }
}

// mute withholds replies while commands still act. short cuts a reply to its first two bytes.
// garbage keeps the length of "Out ON\n" (7 bytes) but changes its content. Given in order, they
// spoil the next two replies, and the third reply is whole again.
TEST(SimProgram, MuteGarbageAndShortSpoilTheReplies) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    PtyPeer port(sim.link());

    sim.command("mute");
    ASSERT_TRUE(sim.sync()); // the console has taken `mute`
    port.write("ON\rout?\r");
    EXPECT_EQ(port.readFor(100), "");
    sim.command("unmute");
    ASSERT_TRUE(sim.sync());
    port.write("out?\r");
    EXPECT_EQ(port.readLine(), "Out ON\n"); // the muted ON still acted

    sim.command("short");
    sim.command("garbage");
    ASSERT_TRUE(sim.sync());
    port.write("out?\r");
    EXPECT_EQ(port.readFor(100), "Ou");
    port.write("out?\r");
    const std::string bad = port.readLine();
    EXPECT_EQ(bad.size(), 7u);
    EXPECT_NE(bad, "Out ON\n");
    port.write("out?\r");
    EXPECT_EQ(port.readLine(), "Out ON\n");
}

TEST(SimProgram, ConsoleSetsTheSupplyAsItsFrontPanel) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    PtyPeer port(sim.link());
    port.write("v 12\ri 1\ri?\r");
    ASSERT_EQ(port.readLine(), "I1.00\n");
    sim.command("output on");
    sim.command("load 24");
    // sync returns the console's status line. 12 V across 24 ohm draws 12/24 = 0.500 A, under the
    // 1.00 A limit, so the output stays at 12.00 V.
    EXPECT_EQ(sim.sync(), "KM 417R, firmware any, set 12.00 V 1.00 A, output on 12.00 V 0.500 A, "
                          "load 24.00 ohm, device " +
                              sim.device());
    port.write("out?\rio?\r");
    EXPECT_EQ(port.readLine(), "Out ON\n");
    EXPECT_EQ(port.readLine(), "I0.500\n");
    sim.command("model 826");
    ASSERT_TRUE(sim.sync());
    port.write("*idn?\r");
    // The model change renames the supply and keeps the firmware version 1.12.
    EXPECT_EQ(port.readLine(), "BRENNIK,VD 826R,0,1.12\n");

    sim.command("model 999"); // refused with a message; the simulator goes on
    ASSERT_TRUE(sim.sync());
    // errors() holds what the program wrote as errors, here the refusal of the unknown model.
    EXPECT_NE(sim.errors().find("model needs 417 or 826"), std::string::npos) << sim.errors();
}

TEST(SimProgram, UnplugHangsUpAndPlugOpensANewTerminalBehindTheLink) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    const std::string first = sim.device();
    ASSERT_NE(first, "");
    {
        PtyPeer port(sim.link());
        port.write("v 5\rv?\r");
        ASSERT_EQ(port.readLine(), "V5.00\n");
        sim.command("unplug");
        // The open peer sees the hangup of its terminal.
        EXPECT_TRUE(port.waitHangup());
        ASSERT_TRUE(sim.waitForLine("unplugged").has_value());
        // No port while the cable is out: the link leads nowhere.
        EXPECT_TRUE(fs::is_symlink(sim.link()));
        EXPECT_FALSE(fs::exists(sim.link()));
    }
    sim.command("plug");
    ASSERT_TRUE(sim.waitForLine("plugged").has_value());
    ASSERT_EQ(linkTarget(sim.link()), sim.device());
    PtyPeer again(sim.link());
    ASSERT_TRUE(again.isOpen());
    again.write("v?\r");
    // The link now leads to the new terminal, and the setting made before unplugging survived.
    EXPECT_EQ(again.readLine(), "V5.00\n"); // the supply kept its setting
    EXPECT_EQ(sim.finish(SIGTERM), 0);
    EXPECT_FALSE(fs::is_symlink(sim.link()));
}

TEST(SimProgram, EndingWhileUnpluggedRemovesTheLink) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    sim.command("unplug");
    ASSERT_TRUE(sim.waitForLine("unplugged").has_value());
    // A second unplug only reports "already unplugged".
    sim.command("unplug"); // already out: said so, nothing else
    ASSERT_TRUE(sim.sync());
    EXPECT_EQ(sim.finish(SIGTERM), 0);
    EXPECT_FALSE(fs::is_symlink(sim.link()));
    EXPECT_NE(sim.errors().find("already unplugged"), std::string::npos);
}

TEST(SimProgram, SlowDelaysEveryReplyFromThenOn) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    PtyPeer port(sim.link());
    sim.command("slow 80");
    ASSERT_TRUE(sim.sync());
    for (int i = 0; i < 2; ++i) {
        const double start = nowMs();
        port.write("out?\r");
        EXPECT_EQ(port.readLine(), "Out OFF\n");
        // Both rounds take at least 80 ms, so the delay lasts beyond the first reply.
        EXPECT_GE(nowMs() - start, 80.0);
    }
}

TEST(SimProgram, TraceShowsExactBytesWithSensibleTimes) {
    SimProcess sim({"--latency", "20", "--trace", "@/trace.txt"});
    ASSERT_TRUE(sim.ready()) << sim.errors();
    PtyPeer port(sim.link());
    const double sent = nowMs();
    port.write("v 5\r");
    // The bytes are a backslash, 0x01, "out?" and a CR. The trace escapes them as "\\" and "\x01".
    // The lone LF that follows then makes a line of its own.
    port.write("\\\x01out?\r"); // odd bytes make one unknown line
    port.write("\n");
    port.write("out?\r");
    EXPECT_EQ(port.readLine(), "Out OFF\n");
    const double answered = nowMs();
    sim.command("mute");
    ASSERT_TRUE(sim.sync());
    port.write("out?\n");
    EXPECT_EQ(port.readFor(60), "");
    ASSERT_EQ(sim.finish(SIGTERM), 0);

    // The trace lists received lines as they arrived. Replies are marked "> ", and console events
    // "# ", including the "status" that sync issues and the "quit" at the end.
    auto lines = readTrace(sim.file("trace.txt"));
    std::vector<std::string> texts;
    for (const auto& l : lines)
        texts.push_back(l.text);
    ASSERT_GE(lines.size(), 1u);
    // The first line is the plug event; the console lines are marked "# ".
    const std::vector<std::string> expected = {
        "# plug " + sim.device(), "v 5\\r", "\\\\\\x01out?\\r", "\\n",     "out?\\r",
        "> Out OFF\\n",           "# mute", "# status",         "out?\\n", "# quit",
    };
    EXPECT_EQ(texts, expected);
    // The index checks below need every expected line present.
    if (lines.size() != expected.size())
        return;
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(lines[i - 1].ms, lines[i].ms) << "line " << i;
    // The reply left no sooner than the latency after its line end, and the whole
    // exchange took about as long as the test saw it take.
    const double query = lines[4].ms;
    // lines[4] is the "out?\r" query and lines[5] its reply.
    const double reply = lines[5].ms;
    EXPECT_GE(reply - query, 20.0);
    // The extra 1.0 ms allows for the rounding of trace times to three decimals.
    EXPECT_LE(reply - query, answered - sent + 1.0);
    // Three decimals of milliseconds.
    const std::string raw = readFile(sim.file("trace.txt"));
    const auto firstGap = raw.find(' ');
    ASSERT_NE(firstGap, std::string::npos);
    // Each line starts with its time before the first space. A point four characters before that
    // space, as in "12.345 ", means three decimals.
    EXPECT_EQ(raw.substr(0, firstGap).find('.'), firstGap - 4);
}

TEST(SimProgram, BaudPaceSendsNoFasterThan9600Baud) {
    SimProcess sim({"--baud-pace", "--latency", "0"});
    ASSERT_TRUE(sim.ready());
    PtyPeer port(sim.link());
    const double start = nowMs();
    port.write("*idn?\r");
    const std::string reply = port.readLine();
    // Timed from before the write, so the total includes the whole paced reply.
    const double took = nowMs() - start;
    ASSERT_EQ(reply, "BRENNIK,KM 417R,0,1.12\n");
    // 23 bytes at 1.04 ms: the last cannot leave before 22 byte times have passed.
    EXPECT_GE(took, 22 * 10.0 / 9.6);
}

} // namespace
} // namespace kadenzo::test
