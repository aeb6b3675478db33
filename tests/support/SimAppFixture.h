#pragma once
// The whole program on the real serial control, on the pseudo-terminal of a
// kadenzo-psu-sim that the fixture starts, sharing the simulator's data folder
// (its ports folder names COM1, and config.INI opens port 1 with the LF line end).
// The idle poll is stopped after start-up: each test drives or starts what it needs.
// With Threads::SupplyThread the program is composed as it runs for the user, the
// exchanges on their own thread, and the idle poll keeps running.
#include "FakePrompts.h"
#include "SimProcess.h"
#include "app/Kadenzo.h"
#include "serial/QtSerialControl.h"
#include "ui/TForm1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kadenzo::test {

class SimAppFixture : public ::testing::Test {
protected:
    // Runs `f` where the supply's work runs and returns its result, after every job
    // posted before it.
    template <class F> auto onSupply(F f) -> decltype(f()) {
        using R = decltype(f());
        SupplyThread* thread = app->supplyThread();
        if constexpr (std::is_void_v<R>) {
            if (thread)
                thread->call(f);
            else
                f();
        } else {
            if (!thread)
                return f();
            R result{};
            thread->call([&] { result = f(); });
            return result;
        }
    }

    // Starts the simulator with `simArgs`, then the program.
    void startProgram(const std::vector<std::string>& simArgs = {},
                      Kadenzo::Threads threads = Kadenzo::Threads::One) {
        sim = std::make_unique<SimProcess>(simArgs);
        ASSERT_TRUE(sim->ready()) << sim->errors();
        if (const char* old = std::getenv("APPDATA"))
            oldAppData = old;
        sim->shareDataFolder();
        serial = std::make_unique<QtSerialControl>();
        app = std::make_unique<Kadenzo>(*serial, prompts, threads);
        if (threads == Kadenzo::Threads::SupplyThread) {
            app->syncSupply();
            ASSERT_TRUE(onSupply([this] { return serial->isOpen(); }));
            return;
        }
        ASSERT_TRUE(serial->isOpen());
        ctx().idlePollTimer.setEnabled(false);
    }

    void TearDown() override {
        app.reset();
        serial.reset();
        if (oldAppData)
            setenv("APPDATA", oldAppData->c_str(), 1);
        else
            unsetenv("APPDATA");
    }

    Context& ctx() { return app->context(); }
    const Windows& win() { return app->windows(); }
    TForm1* f() { return win().Form1; }
    std::string status() { return f()->status().toStdString(); }

    std::unique_ptr<SimProcess> sim;
    std::optional<std::string> oldAppData;
    FakePrompts prompts;
    std::unique_ptr<QtSerialControl> serial;
    std::unique_ptr<Kadenzo> app;
};

} // namespace kadenzo::test
