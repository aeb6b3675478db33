#pragma once
// The supply's wire format: the commands as bytes, the reply sizes, the parsing of
// replies and the identification. Pure functions; nothing here touches a port.
#include "protocol/SupplyStatus.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kadenzo::protocol {

// Commands. "v " and "i " are followed by their value text.
inline constexpr std::string_view kSetVolts = "v ";
inline constexpr std::string_view kSetAmps = "i ";
inline constexpr std::string_view kOutputOn = "ON";
inline constexpr std::string_view kOutputOff = "OFF";
inline constexpr std::string_view kOutputQuery = "out?";
inline constexpr std::string_view kModeQuery = "m?";
inline constexpr std::string_view kVoltsReadQuery = "vo?";
inline constexpr std::string_view kAmpsReadQuery = "io?";
inline constexpr std::string_view kVoltsSetQuery = "v?";
inline constexpr std::string_view kAmpsSetQuery = "i?";
inline constexpr std::string_view kIdentify = "*idn?";

// Byte counts of the replies.
inline constexpr int32_t kStatusReplyBytes = 10; // "out?", "io?", "vo?", "v?", "i?"
inline constexpr int32_t kModeReplyBytes = 20;   // "m?"
inline constexpr int32_t kIdnReplyBytes = 40;    // "*idn?"

// The line end of a line-end mode: 0 CR, 1 LF, any other mode none.
std::string_view lineEnd(int32_t lineEndMode);

// Whether a command is always followed by a value text, even an empty one.
bool takesValue(std::string_view command);

// The writes of one command, in order, each its own write: the command, the value
// (for "v " and "i " always, for other commands only when one is given), the line end.
std::vector<std::string> commandWrites(std::string_view command, std::string_view value,
                                       int32_t lineEndMode);

// Replies are taken only in their expected form (protocol/Replies.h): anything else
// says nothing and leaves `status` as it was.
// "out?": N at position 5 is on, F is off.
void parseOutputReply(std::string_view reply, SupplyStatus& status);
// "m?": I at position 3 is current-limit regulation, V is voltage.
void parseModeReply(std::string_view reply, SupplyStatus& status);

// A reading as a readout shows it: without the reply's first character and without
// the CR or LF that ends it; nothing else is changed.
std::string readoutText(std::string_view reply);

// The model an "*idn?" reply names: 1 when it holds "417", 2 when it holds "826"
// (which wins over "417"), else 0.
int32_t identifiedModel(std::string_view reply);

// An "*idn?" reply as the communication window's test shows it: without the blanks and
// control characters that end it.
std::string trimmedReply(std::string_view reply);

} // namespace kadenzo::protocol
