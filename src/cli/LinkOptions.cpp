/*
 * Turns the transfer commands' --port, --baud and --trans-format options into LinkSettings and
 * stops at the first bad option with a one-line reason.
 */
#include "LinkOptions.h"

#include <charconv>

#include "ArgParser.h"

namespace cf {

namespace {

// Accepts only text that is wholly an unsigned decimal number within range; "115200x", "" and "-1"
// all fail.
bool ParseNumber(const std::string& text, uint32_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

bool ParseLinkOptions(const ParsedArgs& args, LinkSettings& settings, std::string& error) {
    const auto port = args.Value("--port");
    if (!port || port->empty()) {
        error = "--port PATH is required";
        return false;
    }
    settings.port = *port;
    // An absent --baud keeps whatever settings.baud held on entry, and a value of zero is refused.
    if (const auto baud = args.Value("--baud")) {
        if (!ParseNumber(*baud, settings.baud) || settings.baud == 0) {
            error = "bad value for --baud: " + *baud;
            return false;
        }
    }
    if (const auto format = args.Value("--trans-format")) {
        if (*format != "1" && *format != "2") {
            error = "--trans-format takes 1 or 2";
            return false;
        }
        settings.transFormat = *format == "2" ? 2 : 1;
    }
    // Runs even without --trans-format, so the protocol version always follows the transFormat in
    // settings.
    settings.protocolVersion = ProtocolVersionForTransFormat(settings.transFormat);
    return true;
}

}  // namespace cf
