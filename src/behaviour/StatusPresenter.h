#pragma once
// Where a reading of the supply goes: the main window's readouts and lamps, and the
// readingTaken event that the chart and the run log follow. Every status poll's result
// takes this one route.
#include "behaviour/Events.h"
#include "protocol/SupplyStatus.h"

namespace kadenzo {

class MainView;

// What a readout shows when there is no reading.
inline constexpr const char* kNoReading = ". . .";

class StatusPresenter {
public:
    StatusPresenter(MainView& main, Events& events) : main_(main), events_(events) {}

    // Shows the parts of `status` that its replies carried (a part without a reply leaves
    // its readout or lamp as it is) and publishes the reading.
    void present(const SupplyStatus& status);
    // Nothing is known of the supply: no reading, and no lamp lit.
    void showNoReading();

private:
    MainView& main_;
    Events& events_;
};

} // namespace kadenzo
