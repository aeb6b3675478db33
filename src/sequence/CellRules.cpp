/*
 * Decides, for each key and each edit, what a sequence cell may hold: numeric columns keep to
 * digits and a dot, comments to one-byte characters, each within its column's typed length.
 */
#include "sequence/CellRules.h"

#include "sequence/SequenceTable.h"

#include <algorithm>

namespace kadenzo {
namespace {

bool isDigit(char16_t key) {
    return key >= u'0' && key <= u'9';
}

size_t countDots(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '.'));
}

size_t countNonNumeric(std::string_view text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char ch) { return !(ch >= '0' && ch <= '9') && ch != '.'; }));
}

} // namespace

size_t typedLength(int column) {
    switch (column) {
    case VoltsColumn:
        return kTypedVoltsLength;
    case AmpsColumn:
        return kTypedAmpsLength;
    default:
        return kTypedCommentLength;
    }
}

CellKey cellKey(int column, std::string_view text, char16_t key) {
    // A full cell still takes Backspace, Enter and Escape. Because this check comes first, any
    // other key into a full cell is Discard.
    const bool full = text.size() >= typedLength(column) && key != kKeyBackspace &&
                      key != kKeyEnter && key != kKeyEscape;
    if (column == CommentColumn)
        return full || key > 0xFF ? CellKey::Discard : CellKey::Type;
    if (full)
        return CellKey::Discard;
    if (!isDigit(key) && key != u'.' && key != kKeyBackspace && key != kKeyEnter &&
        key != kKeyEscape)
        return CellKey::Discard;
    if (key == u'.' && text.find('.') != std::string_view::npos)
        return CellKey::DiscardChanged;
    if (key == kKeyEscape)
        return CellKey::Escape;
    if (key == kKeyEnter)
        return CellKey::Enter;
    return CellKey::Type;
}

bool editKeepsRules(int column, std::string_view before, std::string_view after) {
    // Only growth past the limit is refused, so an edit that shortens an over-long text passes.
    if (after.size() > typedLength(column) && after.size() > before.size())
        return false;
    if (column == CommentColumn)
        return true;
    if (countNonNumeric(after) > countNonNumeric(before))
        return false;
    // The dot count may not rise above one or above what was already there: "1.2" to "1..2" fails.
    return countDots(after) <= std::max<size_t>(1, countDots(before));
}

} // namespace kadenzo
