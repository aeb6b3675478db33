/*
 * Builds the byte writes of one supply command and turns replies into status fields and text. The
 * parsers go through the checks in Replies.h and set a SupplyStatus field only together with its
 * valid flag, so a rejected reply leaves earlier values untouched.
 */
#include "protocol/SupplyProtocol.h"

#include "protocol/Replies.h"

namespace kadenzo::protocol {

std::string_view lineEnd(int32_t lineEndMode) {
    if (lineEndMode == 0)
        return "\r";
    if (lineEndMode == 1)
        return "\n";
    // An empty view tells commandWrites to add no line end.
    return {};
}

bool takesValue(std::string_view command) {
    return command == kSetVolts || command == kSetAmps;
}

std::vector<std::string> commandWrites(std::string_view command, std::string_view value,
                                       int32_t lineEndMode) {
    std::vector<std::string> writes{std::string(command)};
    // Example: "v " with an empty value and mode 0 gives "v ", "", "\r"; "ON" with no value and
    // mode 2 gives just "ON".
    if (takesValue(command) || !value.empty())
        writes.emplace_back(value);
    if (const std::string_view end = lineEnd(lineEndMode); !end.empty())
        writes.emplace_back(end);
    return writes;
}

void parseOutputReply(std::string_view reply, SupplyStatus& status) {
    if (const std::optional<bool> on = outputStateOf(reply)) {
        status.outputValid = true;
        status.outputOn = *on;
    }
}

void parseModeReply(std::string_view reply, SupplyStatus& status) {
    if (const std::optional<bool> limit = currentLimitOf(reply)) {
        status.regulationValid = true;
        status.regulation = *limit ? Regulation::ConstantCurrent : Regulation::ConstantVoltage;
    }
}

std::string readoutText(std::string_view reply) {
    if (reply.empty())
        return {};
    // Unlike the status parsers, no form check is made: the first character is dropped whatever it
    // is.
    reply.remove_prefix(1);
    while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n'))
        reply.remove_suffix(1);
    return std::string(reply);
}

int32_t identifiedModel(std::string_view reply) {
    int32_t model = 0;
    if (reply.find("417") != std::string_view::npos)
        model = 1;
    // Checked after "417", so a reply holding both gives 2.
    if (reply.find("826") != std::string_view::npos)
        model = 2;
    return model;
}

std::string trimmedReply(std::string_view reply) {
    while (!reply.empty() && static_cast<unsigned char>(reply.back()) <= ' ')
        reply.remove_suffix(1);
    return std::string(reply);
}

} // namespace kadenzo::protocol
