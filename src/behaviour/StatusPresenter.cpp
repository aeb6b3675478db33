/*
 * Shows a supply reading on the main window, setting only the readouts and lamps whose valid flag
 * is set, then publishes it; showNoReading blanks both readouts and puts out both lamps.
 */
#include "behaviour/StatusPresenter.h"

#include "behaviour/Views.h"

#include <chrono>

namespace kadenzo {

void StatusPresenter::present(const SupplyStatus& status) {
    if (status.outputValid)
        main_.setLamp(Lamp::Output, status.outputOn);
    if (status.regulationValid)
        main_.setLamp(Lamp::CurrentLimit, status.regulation == Regulation::ConstantCurrent);
    if (status.voltsValid)
        main_.showVolts(status.voltsText);
    if (status.ampsValid)
        main_.showAmps(status.ampsText);
    // Published even when no part was valid, so every poll reaches readingTaken, stamped with both
    // steady and system clock times.
    events_.readingTaken.publish(
        {status, std::chrono::steady_clock::now(), std::chrono::system_clock::now()});
}

void StatusPresenter::showNoReading() {
    main_.showVolts(kNoReading);
    main_.showAmps(kNoReading);
    main_.setLamp(Lamp::Output, false);
    main_.setLamp(Lamp::CurrentLimit, false);
}

} // namespace kadenzo
