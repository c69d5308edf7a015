/*
 * Turns the simulator's argument list into StbSimOptions plus one flash image path. A static table
 * maps each option name to a setter that parses the next argument and stores it in the options.
 * The parser walks the arguments in order, hands each known option's value to its setter, takes a
 * word not starting with '-' as the flash path, and stops at the first problem with a message.
 * Numbers go through a range-checked unsigned parser, and rates must lie between 0 and 1.
 */
#include "StbSimCommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>

namespace cf {

namespace {

// A leading '-' is refused here because strtoull would otherwise wrap "-1" to the largest value.
// Base 0 takes decimal, "0x" hex and also leading-zero octal, so "010" gives 8.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t& value)
{
    if (text.empty() || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);  // decimal or 0x...
    // errno catches values beyond unsigned long long, *end catches trailing text such as "12ms",
    // and max enforces each option's own limit; value is left untouched on failure.
    if (errno != 0 || *end != '\0' || v > max) return false;
    value = v;
    return true;
}

bool ParseRate(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Written as a negated range test so that a NaN, which strtod accepts as "nan", fails both
    // comparisons and is refused.
    if (*end != '\0' || !(v >= 0.0 && v <= 1.0)) return false;
    value = v;
    return true;
}

// "COMMAND=CODE" or "COMMAND=CODE:TIMES".
bool ParseFailRule(const std::string& text, StbSimOptions& o)
{
    // Splits at the first '=' and then at the first ':' after it; "burn=0x10:3" gives command
    // "burn", code 16 and times 3.
    auto eq = text.find('=');
    // eq == 0 refuses an empty command name such as "=5".
    if (eq == std::string::npos || eq == 0) return false;
    std::string code = text.substr(eq + 1), times;
    if (auto colon = code.find(':'); colon != std::string::npos) {
        times = code.substr(colon + 1);
        code.resize(colon);
    }
    uint64_t c = 0, t = 0;
    if (!ParseUnsigned(code, 0xFFFFFFFFull, c)) return false;
    // A given count must be 1 to 1000000; without one, times becomes -1, the "always" case of the
    // usage text.
    if (!times.empty() && (!ParseUnsigned(times, 1000000, t) || t == 0)) return false;
    StbStatusRule rule;
    rule.code = static_cast<uint32_t>(c);
    rule.times = times.empty() ? -1 : static_cast<int>(t);
    // Keyed by the command name, so a second --fail for the same command replaces the first rule.
    o.statusRules[text.substr(0, eq)] = rule;
    return true;
}

using Setter = std::function<bool(const std::string&, StbSimOptions&)>;

// Wraps a range limit and a store step into a Setter; set runs only after a successful parse, so a
// bad value leaves the options unchanged.
Setter Unsigned(uint64_t max, std::function<void(StbSimOptions&, uint64_t)> set)
{
    return [max, set](const std::string& v, StbSimOptions& o) {
        uint64_t x = 0;
        if (!ParseUnsigned(v, max, x)) return false;
        set(o, x);
        return true;
    };
}

Setter Rate(double StbSimOptions::*field)
{
    // Writes through the member pointer, and ParseRate assigns only on success.
    return [field](const std::string& v, StbSimOptions& o) { return ParseRate(v, o.*field); };
}

// Built once on first use; keys must match whole arguments, so neither abbreviations nor the
// "--opt=value" form are recognised.
const std::map<std::string, Setter>& Options()
{
    static const std::map<std::string, Setter> table = {
        {"--generation",
         [](const std::string& v, StbSimOptions& o) {
             if (v != "packet" && v != "legacy") return false;
             o.generation = v == "packet" ? StbGeneration::Packet : StbGeneration::Legacy;
             return true;
         }},
        {"--version", Unsigned(0xFF, [](StbSimOptions& o, uint64_t x) { o.version = int(x); })},
        {"--flash-size-code",
         Unsigned(0xFF, [](StbSimOptions& o, uint64_t x) { o.flashSizeCode = int(x); })},
        {"--baud", Unsigned(20000000, [](StbSimOptions& o, uint64_t x) { o.baud = uint32_t(x); })},
        {"--corrupt", Rate(&StbSimOptions::corruptRate)},
        {"--drop", Rate(&StbSimOptions::dropRate)},
        {"--delay-rate", Rate(&StbSimOptions::delayRate)},
        {"--delay-ms", Unsigned(60000, [](StbSimOptions& o, uint64_t x) { o.delayMs = int(x); })},
        {"--burst", Unsigned(4096, [](StbSimOptions& o, uint64_t x) { o.faultBurst = int(x); })},
        {"--seed", Unsigned(UINT64_MAX, [](StbSimOptions& o, uint64_t x) { o.seed = x; })},
        {"--nak-rate", Rate(&StbSimOptions::nakRate)},
        {"--fail", ParseFailRule},
        {"--burn-fault",
         Unsigned(0xFFFFFFFF, [](StbSimOptions& o, uint64_t x) { o.burnFault = int64_t(x); })},
    };
    return table;
}

}  // namespace

// --help wins as soon as it is reached, but an error in an earlier argument has already returned
// false. An option's value is always the next argument, even if it starts with '-': "--delay-ms
// --drop" fails as a bad value for --delay-ms.
bool ParseStbSimCommandLine(const std::vector<std::string>& args, StbSimCommandLine& out,
                            std::string& error)
{
    bool delayRateGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
            return true;
        }
        auto it = Options().find(a);
        if (it != Options().end()) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            if (!it->second(args[++i], out.options)) {
                error = "bad value for " + a + ": " + args[i];
                return false;
            }
            // Records an explicit --delay-rate, even "--delay-rate 0", so the default below does
            // not overwrite it.
            delayRateGiven = delayRateGiven || a == "--delay-rate";
            continue;
        }
        if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        }
        // A second positional argument is refused rather than replacing the first.
        if (!out.flashPath.empty()) {
            error = "only one flash image can be served";
            return false;
        }
        out.flashPath = a;
    }
    // Checked only after the loop, so options may come before or after the path.
    if (out.flashPath.empty()) {
        error = "no flash image given";
        return false;
    }
    // --delay-ms alone delays one byte in a hundred.
    if (out.options.delayMs > 0 && !delayRateGiven) out.options.delayRate = 0.01;
    return true;
}

std::string StbSimUsage()
{
    // The parser above sets no default except the 0.01 delay rate, so the other defaults listed
    // here depend on StbSimOptions and the simulator.
    return "Usage: chanforge-stbsim [options] FLASH.abs\n"
           "Plays a receiver's boot-time command line on a pseudo-terminal and serves\n"
           "FLASH.abs as its flash; each burn writes the file back. Runs until stopped.\n"
           "\n"
           "  --generation packet|legacy  command generation (default packet)\n"
           "  --version N                 version reported (default 0x30 packet, 0x21 legacy;\n"
           "                              0 reports none)\n"
           "  --flash-size-code N         first byte of the chunk table (default from the size)\n"
           "  --baud N                    pace both directions at N baud, 8E1 (default 0: unpaced)\n"
           "  --corrupt RATE              share of bytes corrupted (0 to 1)\n"
           "  --drop RATE                 share of bytes dropped\n"
           "  --delay-ms N                pause N ms before some bytes\n"
           "  --delay-rate RATE           share of bytes delayed (default 0.01 with --delay-ms)\n"
           "  --burst N                   bytes hit by one corruption or drop (default 1)\n"
           "  --seed N                    seed of the fault injection (default 1)\n"
           "  --nak-rate RATE             legacy: share of good blocks answered 'E'\n"
           "  --fail COMMAND=CODE[:N]     answer COMMAND (first word) with a receiver error,\n"
           "                              N times or always\n"
           "  --burn-fault OFFSET         every burn stores the byte at flash OFFSET wrong\n"
           "  --help                      this text\n"
           "\n"
           "If FLASH.abs does not exist, a 1 MiB factory image is served and written there\n"
           "at the first burn: the bundled sample's channels in the default database and an\n"
           "empty user database of four 64 KB sectors.\n";
}

}  // namespace cf
