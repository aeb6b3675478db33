/*
 * The fake views mimic what Qt widgets do with odd values: a progress bar keeps its value within
 * its range, and a port list keeps an index that is either -1 or a valid entry.
 */
#include "FakeViews.h"

namespace kadenzo::test {

void FakeMainView::setStatus(std::string_view text) {
    statusText = text;
    statuses.emplace_back(text);
}

void FakeMainView::setLamp(Lamp lamp, bool lit) {
    (lamp == Lamp::Output ? outputLamp : limitLamp) = lit;
}

// A value left outside the new range snaps to the minimum: for a progress of 50 and a new range of
// 60..80, the progress becomes 60.
void FakeMainView::setProgressRange(int minimum, int maximum) {
    progressMin = minimum;
    progressMax = maximum;
    if (progress < minimum || progress > maximum)
        progress = minimum;
}

void FakeMainView::setProgress(int value) {
    // As a progress bar: a value outside the range is ignored.
    if (value >= progressMin && value <= progressMax)
        progress = value;
}

// Falls back to the typed text whenever no valid entry is selected.
std::string FakeCommsView::portText() const {
    return current >= 0 && current < static_cast<int>(ports.size()) ? ports[current].first
                                                                    : typedText;
}

void FakeCommsView::clearPorts() {
    ports.clear();
    current = -1;
}

// The first port added becomes the selection, and later ports leave the selection as it is.
void FakeCommsView::addPort(std::string_view text, std::string_view device) {
    ports.emplace_back(text, device);
    if (current < 0)
        current = 0;
}

// Other out-of-range indexes are ignored and keep the current selection.
void FakeCommsView::selectPortIndex(int index) {
    if (index >= 0 && index < static_cast<int>(ports.size())) {
        current = index;
    } else if (index == -1) {
        // As a combo box: no entry, and an empty text.
        current = -1;
        typedText.clear();
    }
}

// The first entry with exactly this text is selected. When none matches, the selection stays
// unchanged and the call returns false.
bool FakeCommsView::selectPort(std::string_view text) {
    for (size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].first == text) {
            current = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// With no selection the tooltip is cleared.
void FakeCommsView::showCurrentPortDevice() {
    toolTip = current >= 0 ? ports[current].second : std::string();
}

} // namespace kadenzo::test
