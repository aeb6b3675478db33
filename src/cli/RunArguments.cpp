/*
 * Turns kadenzo-run's argument list into a ParsedArguments value without acting on any option, and
 * checks the names of the sequence file and the run log. parseRunArguments makes two passes: the
 * first looks only for --help or --version, the second reads options and file names and returns at
 * the first problem with a one-line message from failure. wholeNumber and endsWithNoCase are its
 * number and extension checks; isCsvName and logRefusal stand apart from the parse and take names
 * as given.
 */
#include "cli/RunArguments.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <string_view>

namespace kadenzo {
namespace {

constexpr int kLastPort = 256;
constexpr int kShortestStepMs = 100;

// A whole decimal number from `lowest` to `highest`, digits only; nothing otherwise.
std::optional<int> wholeNumber(const std::string& text, long long lowest, long long highest) {
    // Ten digits at most keep the sum well inside long long; digits only, so "+5", "-1" and " 5"
    // are refused, while leading zeros pass: "0100" reads as 100.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return std::nullopt;
        value = value * 10 + (ch - '0');
    }
    // The range check comes before the cast, so a ten-digit value above INT_MAX never reaches the
    // int.
    if (value < lowest || value > highest)
        return std::nullopt;
    return static_cast<int>(value);
}

bool endsWithNoCase(const std::string& text, std::string_view tail) {
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[text.size() - tail.size() + i]);
        // Only the text side is lowered, so `tail` must be given in lower case: "A.SEQ" matches
        // ".seq".
        if (std::tolower(a) != tail[i])
            return false;
    }
    return true;
}

ParsedArguments failure(std::string message) {
    ParsedArguments p;
    p.action = ParsedArguments::Action::Error;
    p.error = std::move(message);
    return p;
}

} // namespace

ParsedArguments parseRunArguments(const std::vector<std::string>& args) {
    // --help or --version before any "--" wins even when other arguments are wrong, so "--port 0
    // --help" prints the help; after "--" they are file names.
    for (const std::string& a : args) {
        if (a == "--")
            break;
        if (a == "--help" || a == "-h")
            return {ParsedArguments::Action::Help, {}, {}};
        if (a == "--version")
            return {ParsedArguments::Action::Version, {}, {}};
    }

    ParsedArguments p;
    p.action = ParsedArguments::Action::Run;
    RunArguments& r = p.run;
    std::vector<std::string> given; // options seen, to refuse one given twice
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument and a lone "-" count as file names; the empty one then fails the
        // extension check.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        // Only a "--" option splits at "=", so "-q=1" keeps its whole text as the name and is
        // refused as unknown.
        if (const size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        // Duplicates are found by name as written: "--port=1 --port 2" is refused, but "-q" with
        // "--quiet" is not.
        for (const std::string& g : given)
            if (g == name)
                return failure(name + " is given twice");
        given.push_back(name);

        const bool takesValue = name == "--port" || name == "--model" || name == "--step-ms" ||
                                name == "--passes" || name == "--log" || name == "--data-dir";
        const bool isFlag =
            name == "--dc-on" || name == "--dc-off" || name == "--quiet" || name == "-q";
        if (!takesValue && !isFlag)
            return failure("unknown option " + name);
        if (isFlag) {
            if (inlineValue)
                return failure(name + " takes no value");
            if (name == "--dc-on")
                r.dcOn = true;
            else if (name == "--dc-off")
                r.dcOff = true;
            else
                r.quiet = true;
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (i + 1 >= args.size())
                return failure(name + " needs a value");
            // The next argument is the value whatever it looks like: "--log --quiet" logs to a
            // file named "--quiet".
            value = args[++i];
        }
        // The numeric options come before the empty-value test, so "--port=" gets the range
        // message, since wholeNumber refuses an empty text.
        if (name == "--port") {
            r.port = wholeNumber(value, 1, kLastPort);
            if (!r.port)
                return failure("--port must be a port number from 1 to 256, not '" + value + "'");
        } else if (name == "--model") {
            r.model = wholeNumber(value, 1, 2);
            if (!r.model)
                return failure("--model must be 1 or 2, not '" + value + "'");
        } else if (name == "--step-ms") {
            r.stepMs = wholeNumber(value, kShortestStepMs, INT_MAX);
            if (!r.stepMs)
                return failure("--step-ms must be a whole number of milliseconds from 100 to " +
                               std::to_string(INT_MAX) + ", not '" + value + "'");
        } else if (name == "--passes") {
            r.passes = wholeNumber(value, 1, INT_MAX);
            if (!r.passes)
                return failure("--passes must be a whole number from 1 to " +
                               std::to_string(INT_MAX) + ", not '" + value + "'");
        } else if (value.empty()) {
            return failure(name + " needs a value");
        } else if (name == "--log") {
            r.log = value;
        } else {
            r.dataDir = value;
        }
    }
    // Files are checked only after every option is read, so an option error is reported ahead of a
    // missing or second file.
    if (files.empty())
        return failure("no sequence file given (a .seq or .csv file)");
    if (files.size() > 1)
        return failure("one sequence file only, not '" + files[0] + "' and '" + files[1] + "'");
    r.file = files[0];
    if (!endsWithNoCase(r.file, ".seq") && !endsWithNoCase(r.file, ".csv"))
        return failure("'" + r.file + "' is no .seq or .csv file");
    return p;
}

std::string runUsage() {
    return "Usage: kadenzo-run [OPTION]... FILE.seq|FILE.csv\n"
           "Plays a sequence on the bench power supply, as the automatic run of the\n"
           "windows' program does, and ends when it completes.\n"
           "\n"
           "  --port N        serial port COMN (1 to 256); default from config.INI\n"
           "  --model 1|2     supply model the sequence is for; default from the .seq\n"
           "                  file, else from config.INI\n"
           "  --step-ms MS    step time in milliseconds, 100 at least (default 100)\n"
           "  --passes P      number of passes (default 1)\n"
           "  --dc-on         send \"ON\" after the first step\n"
           "  --dc-off        send \"OFF\" at completion, or when stopped by a signal\n"
           "  --log FILE.csv  write the run log to FILE.csv (a regular file or a new one,\n"
           "                  never the sequence file)\n"
           "  --data-dir DIR  data folder holding config.INI and ports/ (instead of the\n"
           "                  per-user Kadenzo folder)\n"
           "  --quiet         print errors only\n"
           "  --help          print this help and exit\n"
           "  --version       print the version and exit\n"
           "\n"
           "Exit status: 0 completed; 1 bad arguments or file; 2 no port, or the port\n"
           "cannot be opened; 3 wrong supply model; 4 no reply from the supply (link\n"
           "lost); 130 stopped by SIGINT, SIGTERM or SIGHUP.\n";
}

bool isCsvName(const std::string& name) {
    if (name.size() < 4)
        return false;
    // The last four characters, lowered: "a.CSV" and ".csv" alone count, "csv" does not.
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return tail == ".csv";
}

std::string logRefusal(const std::string& log, const std::string& input) {
    namespace fs = std::filesystem;
    const fs::path path(log);
    std::error_code ec;
    // fs::status follows links, so a link to a regular file counts as one; when the status cannot
    // be read it does not count as existing and the name is judged as a new file.
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st)) {
        if (fs::is_directory(st))
            return "it is a folder";
        if (!fs::is_regular_file(st))
            return "it is no regular file (a FIFO, a device or a socket)";
        // A sequence path that cannot be compared, such as one that does not exist, does not
        // refuse the log.
        if (fs::equivalent(path, fs::path(input), ec))
            return "it is the sequence file itself";
        return {};
    }
    // A bare name such as "run.csv" is checked against the working folder; "out/run.csv" needs
    // "out" to be a folder.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec))
        return "its folder does not exist";
    return {};
}

} // namespace kadenzo
