#include "protocol/SupplyProtocol.h"

namespace kadenzo::protocol {
namespace {

// Character `i` of a reply; 0 when the reply is too short to have it.
char charAt(std::string_view reply, size_t i) {
    return i < reply.size() ? reply[i] : '\0';
}

} // namespace

std::string_view lineEnd(int32_t lineEndMode) {
    if (lineEndMode == 0)
        return "\r";
    if (lineEndMode == 1)
        return "\n";
    return {};
}

bool takesValue(std::string_view command) {
    return command == kSetVolts || command == kSetAmps;
}

std::vector<std::string> commandWrites(std::string_view command, std::string_view value,
                                       int32_t lineEndMode) {
    std::vector<std::string> writes{std::string(command)};
    if (takesValue(command) || !value.empty())
        writes.emplace_back(value);
    if (const std::string_view end = lineEnd(lineEndMode); !end.empty())
        writes.emplace_back(end);
    return writes;
}

void parseOutputReply(std::string_view reply, SupplyStatus& status) {
    const char state = charAt(reply, 5);
    if (state == 'F' || state == 'N') {
        status.outputValid = true;
        status.outputOn = state == 'N';
    }
}

void parseModeReply(std::string_view reply, SupplyStatus& status) {
    const char mode = charAt(reply, 3);
    if (mode == 'V' || mode == 'I') {
        status.regulationValid = true;
        status.regulation = mode == 'I' ? Regulation::ConstantCurrent : Regulation::ConstantVoltage;
    }
}

std::string readoutText(std::string_view reply) {
    if (reply.empty())
        return {};
    reply.remove_prefix(1);
    while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n'))
        reply.remove_suffix(1);
    return std::string(reply);
}

int32_t identifiedModel(std::string_view reply) {
    int32_t model = 0;
    if (reply.find("417") != std::string_view::npos)
        model = 1;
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
