// The chart with a 24-hour run at 10 readings a second: 864,000 points in each of its
// four curves (measured volts and amps, set volts and current limit). Prints the memory
// the data takes (resident set growth) and the median and 99th percentile of a redraw
// after a new reading, with all of it in view and while following the newest minute.
//
//   chart_bench [--redraws N]     (default 200; QT_QPA_PLATFORM=offscreen unless set)
#include "behaviour/Events.h"
#include "sequence/NumberText.h"
#include "sequence/SequenceTable.h"
#include "ui/ChartWindow.h"

#include <QApplication>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace kadenzo;

namespace {

constexpr int kPoints = 864'000; // 24 h at 10 readings a second

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

ReadingTaken reading(double atS, int i) {
    ReadingTaken r;
    SupplyStatus& s = r.status;
    s.voltsValid = s.ampsValid = s.voltsMeasured = s.ampsMeasured = true;
    s.volts = 12.0f + static_cast<float>(i % 97) * 0.01f;
    s.amps = 0.5f + static_cast<float>(i % 89) * 0.001f;
    r.wallClock = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(atS)));
    return r;
}

void report(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const size_t p99 = std::min(ms.size() - 1, ms.size() * 99 / 100);
    std::printf("%-40s median %7.2f ms   p99 %7.2f ms   (%zu redraws)\n", name, ms[ms.size() / 2],
                ms[p99], ms.size());
}

} // namespace

int main(int argc, char** argv) {
    int redraws = 200;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--redraws" && i + 1 < argc) {
            try {
                redraws = std::max(1, strToInt(argv[++i]));
            } catch (const ConversionError& e) {
                std::fprintf(stderr, "chart_bench: %s\n", e.what());
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: chart_bench [--redraws N]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Eight steps of 100 ms, 108,000 passes: 864,000 planned steps over 24 hours.
    SequenceTable table;
    std::vector<StepTexts> steps;
    for (int k = 0; k < 8; ++k)
        steps.push_back({intToText(5 + k) + ".00", "0." + intToText(10 + k) + "0", ""});
    table.replaceSteps(steps);

    Events events;
    ChartWindow chart(events, table);
    chart.resize(1000, 600);
    chart.show();
    QApplication::processEvents();

    const long before = residentKb();
    const double t0 = 1'800'000'000.0;
    chart.runStarted({RunMode::Automatic, kPoints / 8, 8, 100, true}, t0);
    chart.stepApplied({1, 1, "5.00", "0.10", ""}, t0);
    for (int i = 0; i < kPoints; ++i)
        chart.takeReading(reading(t0 + i * 0.1, i));
    QApplication::processEvents();
    const long after = residentKb();
    std::printf("points per curve: measured V %d, measured A %d, set V %d, set A %d\n",
                chart.measuredVolts()->dataCount(), chart.measuredAmps()->dataCount(),
                chart.plannedVolts()->dataCount(), chart.plannedAmps()->dataCount());
    std::printf("memory for the 24-hour chart: %.1f MB more resident (%ld kB -> %ld kB)\n",
                (after - before) / 1024.0, before, after);

    double t = t0 + kPoints * 0.1;
    auto measure = [&](bool follow) {
        std::vector<double> ms;
        chart.setFollowing(follow);
        if (!follow)
            chart.showAll();
        for (int i = 0; i < redraws; ++i) {
            const auto start = std::chrono::steady_clock::now();
            chart.takeReading(reading(t, i));
            chart.plot()->replot(QCustomPlot::rpImmediateRefresh);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            t += 0.1;
        }
        return ms;
    };
    measure(false); // warm-up
    report("redraw, all 24 hours in view:", measure(false));
    report("redraw, following the newest minute:", measure(true));
    return 0;
}
