/*
 * Turns the bytes of a comma- or semicolon-separated file into step texts for the sequence table
 * and checks every value against the supply's limits. importCsv decodes the bytes to 8-bit text
 * and refuses control bytes. It then keeps the non-blank lines, skips a heading and picks one
 * dialect for all data lines before reading each line's Volts and I Limit fields through
 * fieldValue. An illegal value still makes a step, with its default text and a comment, and its
 * step number goes into illegalSteps. importCsvInto and makeCsvPreview both work from the
 * CsvImportResult that importCsv returns, so a preview and an import of the same bytes agree.
 */
#include "sequence/CsvImport.h"

#include "sequence/NumberText.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kadenzo {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr size_t kFieldBytes = 99;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The file as 8-bit text: without a UTF-8 byte-order mark; UTF-16 (by its byte-order
// mark) with every character above 0xFF made "?".
std::string_view decode(std::string_view bytes, std::string& storage) {
    // With the UTF-8 mark only the mark is dropped; the other bytes, including those of multi-byte
    // characters, stay as they are.
    if (bytes.starts_with(kUtf8Bom))
        return bytes.substr(kUtf8Bom.size());
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF"))
        return bytes;
    // Each character takes two bytes, so the decoded text is at most half the size.
    storage.reserve(bytes.size() / 2);
    // Starts after the two-byte mark; a trailing odd byte has no partner and is dropped. For
    // example, in a little-endian file the pair 0x41 0x00 gives 'A', and any pair with a non-zero
    // high byte gives '?'.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        storage.push_back(hi == 0 ? static_cast<char>(lo) : '?');
    }
    return storage;
}

// Position of the first `sep` outside double quotes, from `from`; npos when none.
size_t findSeparator(std::string_view line, char sep, size_t from = 0) {
    // Each double quote flips the quoted state, so in "1,5",2 the comma inside the quotes is
    // passed over and the one after the closing quote is found.
    bool quoted = false;
    for (size_t i = from; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line[i] == sep)
            return i;
    }
    return std::string_view::npos;
}

// Whether the text starts with a number: optional sign, then a digit or "." and a digit.
bool startsWithNumber(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // A leading dot is allowed, so ".5" and "-.5" count as numbers while "Volts" and "." do not.
    if (i < s.size() && s[i] == '.')
        ++i;
    return i < s.size() && isDigit(s[i]);
}

// Whether the whole text is one decimal number: sign, digits, "." and digits, exponent.
bool wholeNumber(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Counts digits before and after the dot together, so "5." and ".5" pass but a lone "." or "-"
    // fails.
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    // An exponent needs at least one digit: "1e5" passes, while "1e" and "1e+" fail.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exp = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    // Any text left over, as in "12V", makes the whole text fail.
    return i == s.size();
}

// The value of a field; nothing when it is no number. `strict`: the field must be one
// whole number, in which a single "," is the decimal comma; otherwise, unless quoted,
// it is read as a C-style leading number. `sawComma` is set when a decimal comma was read.
std::optional<float> fieldValue(std::string_view raw, bool strict, bool& sawComma) {
    // The cut comes before quotes are looked at, so a long quoted field may lose its closing
    // quote; find then gives npos and the value runs to the end of the cut field.
    raw = raw.substr(0, kFieldBytes);
    std::string_view s = raw;
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    // A quote makes the field strict in either dialect; the value runs to the next quote, or to
    // the end when there is none.
    if (!s.empty() && s.front() == '"') {
        s.remove_prefix(1);
        s = s.substr(0, s.find('"'));
        strict = true;
    } else if (!strict) {
        // The untrimmed field is passed on, leading blanks included, to the C-style leading-number
        // read.
        return leadingFloat(raw);
    }
    s = trimmed(s);
    // An empty or all-blank value reads as 0, which is legal for Volts but below the 0.01 minimum
    // for I Limit.
    if (s.empty())
        return 0.0f;
    // A single comma is read as the decimal comma: "12,5" becomes "12.5", reads as 12.5 and sets
    // sawComma.
    const size_t comma = s.find(',');
    if (comma == std::string_view::npos)
        return wholeNumber(s) ? std::optional<float>(leadingFloat(s)) : std::nullopt;
    if (s.find('.') != std::string_view::npos || s.find(',', comma + 1) != std::string_view::npos)
        return std::nullopt; // "1.234,5" or "1,2,3": no number to trust
    // A copy is needed because the bytes behind a string_view cannot be changed.
    std::string dotted(s);
    dotted[comma] = '.';
    if (!wholeNumber(dotted))
        return std::nullopt;
    sawComma = true;
    return leadingFloat(dotted);
}

CsvImportResult refused(std::string message) {
    CsvImportResult r;
    r.error = std::move(message);
    return r;
}

// Volts and amps separated by a tab: a tab with a value character on either side.
bool tabSeparated(std::string_view line) {
    // A tab counts only with a value character on both sides, so "12.5<tab>1.0" is refused, while
    // a tab that only pads a field, as in "12.5,<tab>1.0", is not.
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] != '\t')
            continue;
        const char before = line[i - 1];
        const char after = line[i + 1];
        const auto valueChar = [](char c) { return !isBlank(c) && c != ',' && c != ';'; };
        if (valueChar(before) && valueChar(after))
            return true;
    }
    return false;
}

} // namespace

CsvImportResult importCsv(std::string_view bytes, float maxVolts, float maxAmps) {
    std::string storage;
    const std::string_view text = decode(bytes, storage);

    // The check runs on the decoded text, so a UTF-16 character whose two bytes are both zero
    // becomes a NUL byte and refuses the file too.
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return refused("The file is not in a recognised form: it holds bytes that are not "
                           "text.");
    }

    // The lines that hold more than blanks.
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 8 + 1);
    for (size_t pos = 0; pos < text.size();) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view line = text.substr(pos, end - pos);
        // Blank lines are dropped here, so the heading test and the step numbers below never see
        // them.
        if (!trimmed(line).empty())
            lines.push_back(line);
        // CR LF is taken as one line end; a lone CR or a lone LF also ends a line.
        if (end < text.size() && text[end] == '\r') {
            ++end;
            if (end < text.size() && text[end] == '\n')
                ++end;
        } else if (end < text.size()) {
            ++end; // LF
        }
        pos = end;
    }

    CsvImportResult result;
    size_t first = 0;
    if (!lines.empty()) {
        const std::string_view line = lines.front();
        // npos is the largest value, so the minimum is whichever separator comes first, or npos
        // (the whole line) when the line has neither.
        const size_t sep = std::min(findSeparator(line, ','), findSeparator(line, ';'));
        std::string_view field = trimmed(line.substr(0, sep));
        if (!field.empty() && field.front() == '"') {
            field.remove_prefix(1);
            field = trimmed(field.substr(0, field.find('"')));
        }
        // An empty first field, as in ",1.0", is not taken as a heading.
        if (!field.empty() && !startsWithNumber(field)) {
            result.headingSkipped = true;
            first = 1;
        }
    }
    // Reached when there are no lines at all, or only a heading.
    if (first >= lines.size())
        return refused("The file holds no data to import.");

    size_t semicolonLines = 0;
    size_t commaLines = 0;
    for (size_t i = first; i < lines.size(); ++i) {
        if (tabSeparated(lines[i]))
            return refused("The file is not in a recognised form: its values are separated by "
                           "tabs.");
        semicolonLines += findSeparator(lines[i], ';') != std::string_view::npos;
        commaLines += findSeparator(lines[i], ',') != std::string_view::npos;
    }
    const size_t dataLines = lines.size() - first;
    // Once any line holds a ";", every data line must hold one. The "," dialect does not need a
    // "," on every line: a line without one gets an empty I Limit field.
    if (semicolonLines > 0 && semicolonLines < dataLines)
        return refused("The file is not in a recognised form: some lines separate their values "
                       "by \";\" and others do not.");
    if (semicolonLines == 0 && commaLines == 0)
        return refused("The file is not in a recognised form: no line separates volts and amps "
                       "by \",\" or \";\".");
    result.dialect = semicolonLines > 0 ? CsvDialect::Semicolon : CsvDialect::Comma;
    const bool semicolon = result.dialect == CsvDialect::Semicolon;
    const char sep = semicolon ? ';' : ',';

    std::vector<StepTexts>& rows = result.steps;
    rows.reserve(dataLines);
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Step numbers count data lines from 1, after the heading and the blank lines are gone.
        const int row = static_cast<int>(rows.size()) + 1;
        rows.emplace_back();
        // Volts: up to the first separator. I Limit: the rest of the line, or up to the
        // next ";".
        const size_t s1 = findSeparator(line, sep);
        const std::string_view voltsField = line.substr(0, s1);
        std::string_view ampsField;
        if (s1 != std::string_view::npos) {
            ampsField = line.substr(s1 + 1);
            // In the ";" dialect the I Limit field stops at the next ";", so any further columns
            // are ignored. In the "," dialect the rest of the line is kept, and the leading-number
            // read ignores whatever follows the number.
            if (semicolon)
                ampsField = ampsField.substr(0, findSeparator(ampsField, ';'));
        }
        bool illegal = false;
        const std::optional<float> v = fieldValue(voltsField, semicolon, result.decimalComma);
        // A value that is no number, or is outside 0..maxVolts, still makes a step. Volts gets its
        // default, step 1 gets the general note, and this step gets the limit it broke; when this
        // is step 1, the later write decides its comment.
        if (!v || *v > maxVolts || *v < 0.0f) {
            rows.front().comment = kTextIllegalImport;
            rows.back().comment = kTextVoltsExceeded;
            rows.back().volts = kDefaultVolts;
            illegal = true;
        } else {
            rows.back().volts = format42(*v);
        }
        const std::optional<float> a = fieldValue(ampsField, semicolon, result.decimalComma);
        if (!a || *a > maxAmps || *a < 0.01f) {
            rows.front().comment = kTextIllegalImport;
            rows.back().comment = kTextAmpsExceeded;
            rows.back().amps = kDefaultAmps;
            illegal = true;
        } else {
            rows.back().amps = format32(*a);
        }
        if (illegal)
            result.illegalSteps.push_back(row);
    }
    // ok is set even when some steps are illegal; the caller learns of them from illegalSteps.
    result.ok = true;
    return result;
}

CsvImportResult importCsvInto(std::string_view bytes, float maxVolts, float maxAmps,
                              SequenceTable& table) {
    CsvImportResult result = importCsv(bytes, maxVolts, maxAmps);
    if (result.ok)
        table.replaceSteps(std::move(result.steps));
    return result;
}

std::string describeDialect(const CsvImportResult& result) {
    if (result.dialect == CsvDialect::Semicolon)
        return result.decimalComma ? "values separated by \";\", decimal comma"
                                   : "values separated by \";\", decimal point";
    // In the "," dialect a decimal comma can only come from a quoted value, which is why the
    // wording says so.
    return result.decimalComma ? "values separated by \",\", quoted decimal comma"
                               : "values separated by \",\", decimal point";
}

CsvPreview makeCsvPreview(const CsvImportResult& result, const std::string& fileName, size_t rows) {
    CsvPreview p;
    p.fileName = fileName;
    p.dialect = describeDialect(result);
    p.headingSkipped = result.headingSkipped;
    p.stepCount = result.steps.size();
    p.illegalSteps = result.illegalSteps;
    // When the file has fewer steps than rows asked for, the preview holds them all.
    const size_t n = std::min(rows, result.steps.size());
    p.rows.assign(result.steps.begin(), result.steps.begin() + static_cast<std::ptrdiff_t>(n));
    return p;
}

} // namespace kadenzo
