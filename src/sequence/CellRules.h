#pragma once
// What typing does to a cell of the sequence table: the longest text a key may type
// into each column, the key filter, and the check of an edit that did not come key by
// key (a paste, say).
#include <cstddef>
#include <string_view>

namespace kadenzo {

// Longest text the key filter lets the user type into a cell of each column.
inline constexpr size_t kTypedVoltsLength = 6;
inline constexpr size_t kTypedAmpsLength = 5;
inline constexpr size_t kTypedCommentLength = 40;
size_t typedLength(int column);

// Keys as the filter sees them: a character's code, or one of these.
inline constexpr char16_t kKeyBackspace = 8;
inline constexpr char16_t kKeyEnter = 13;
inline constexpr char16_t kKeyEscape = 27;

enum class CellKey {
    Discard,        // the key is dropped
    DiscardChanged, // the key is dropped, but the table counts as changed (a second ".")
    Type,           // the key goes on to the cell; the table counts as changed
    Escape,         // the cell gets back its entry text; the table counts as changed
    Enter,          // the cell is completed and checked; the table counts as changed
};

// What `key` does to a cell of `column` that holds `text`. Enter and Escape type no
// character, so a full cell still takes them. Volts and I Limit take digits, one "."
// and Backspace; Comment takes any character that 8-bit text can hold.
CellKey cellKey(int column, std::string_view text, char16_t key);

// Whether an edit that did not pass through the key filter keeps the rules the filter
// gives typed keys: no longer than the typed length unless it does not grow, and in
// Volts and I Limit no further characters other than digits and no second ".".
// Deleting from a loaded text that breaks the rules stays possible.
bool editKeepsRules(int column, std::string_view before, std::string_view after);

} // namespace kadenzo
