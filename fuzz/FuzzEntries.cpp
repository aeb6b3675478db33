/*
 * Runs one fuzz input through the .seq reader or the CSV import, and aborts through require when a
 * property fails. seqReaderOne loads the bytes into a table preset with two steps and checks that
 * a refusal leaves them untouched. When the load succeeds, it checks every cell and that writing
 * and reloading gives the same table and the same bytes. csvImportOne imports the bytes under each
 * supply model's limits and checks each step. When every line is a plain volts,amps pair,
 * plainLines, rewritten and otherDialects also restate the file in other dialects, and each of
 * those must import to identical steps.
 */
#include "FuzzEntries.h"

#include "sequence/CsvImport.h"
#include "sequence/NumberText.h"
#include "sequence/SeqFile.h"
#include "sequence/SupplyModels.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kadenzo::fuzz {
namespace {

// Prints the name of the broken property to standard error, then aborts the process; libFuzzer
// reports an abort as a crash of this input.
void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

// Lines of digits and ".", a ",", digits and "." (a digit before the ","): the plain
// comma format.
bool seedShaped(std::string_view bytes) {
    // Stays false until a non-empty line passes, so empty input, or input of line ends only, is
    // not seed-shaped.
    bool any = false;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Either "\r" or "\n" ends a line, and pos skips only that one byte, so a "\r\n" pair
        // yields an empty line between them, which the check below skips.
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        const size_t comma = line.find(',');
        // "1.5,2" passes, and ",5" fails for lacking a digit before the comma; "1,2,3" passes this
        // test but fails in the loop, because only the first comma is exempt.
        if (comma == std::string_view::npos ||
            line.substr(0, comma).find_first_of("0123456789") == std::string_view::npos)
            return false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (i != comma && !(c >= '0' && c <= '9') && c != '.')
                return false;
        }
        any = true;
    }
    return any;
}

// One line of a file in the plain comma form: its volts and amps as written (both empty
// on an empty line) and the line end after it.
struct PlainLine {
    std::string volts;
    std::string amps;
    std::string end;
};

// A value every dialect writes alike: digits with at most one ".", a digit among them,
// short enough that quotes leave it whole within the bytes a field is read from.
bool plainValue(std::string_view v) {
    if (v.empty() || v.size() > 90 || v.find_first_of("0123456789") == std::string_view::npos)
        return false;
    size_t dots = 0;
    for (const char c : v) {
        if (c == '.')
            ++dots;
        else if (!(c >= '0' && c <= '9'))
            return false;
    }
    return dots <= 1;
}

// The lines of a file whose every line is empty or "volts,amps" of plain values; nothing
// for any other file.
std::optional<std::vector<PlainLine>> plainLines(std::string_view bytes) {
    std::vector<PlainLine> lines;
    bool any = false;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        // Unlike seedShaped, a "\r\n" pair is consumed as one line end, so "1,2\r\n3,4" gives two
        // lines whose ends are "\r\n" and "".
        size_t next = end;
        if (next < bytes.size())
            next += bytes.substr(next, 2) == "\r\n" ? 2 : 1;
        // Empty lines are kept with their end bytes, so rewritten reproduces the file's line
        // structure exactly.
        PlainLine plain{{}, {}, std::string(bytes.substr(end, next - end))};
        pos = next;
        if (!line.empty()) {
            const size_t comma = line.find(',');
            if (comma == std::string_view::npos)
                return std::nullopt;
            plain.volts = line.substr(0, comma);
            // Amps takes everything after the first comma, so "1,2,3" gives amps "2,3", which
            // plainValue refuses.
            plain.amps = line.substr(comma + 1);
            // plainValue refuses empty text, so volts is empty only on an empty line, which is
            // what rewritten tests.
            if (!plainValue(plain.volts) || !plainValue(plain.amps))
                return std::nullopt;
            any = true;
        }
        lines.push_back(std::move(plain));
    }
    if (!any)
        return std::nullopt;
    return lines;
}

// Turns "12.5" into "12,5"; it is applied to single values only, never to the separator.
std::string decimalComma(std::string value) {
    for (char& c : value)
        if (c == '.')
            c = ',';
    return value;
}

// The same lines in another dialect: each value through `value`, then separated by `sep`.
std::string rewritten(const std::vector<PlainLine>& lines, char sep,
                      std::string (*value)(const std::string&)) {
    std::string out;
    for (const PlainLine& line : lines) {
        if (!line.volts.empty())
            out += value(line.volts) + sep + value(line.amps);
        out += line.end;
    }
    return out;
}

// Each byte becomes a two-byte unit with a zero high byte, after the byte-order mark for the
// chosen order. This is valid UTF-16 here because plain files hold only ASCII digits, dots, commas
// and line ends; for example, "1" in little-endian becomes the mark followed by '1' and a zero
// byte.
std::string utf16(std::string_view text, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text) {
        out += little ? c : '\0';
        out += little ? '\0' : c;
    }
    return out;
}

// The plain comma form said in each other dialect the import takes.
std::vector<std::pair<const char*, std::string>> otherDialects(const std::vector<PlainLine>& lines,
                                                               std::string_view plain) {
    // These lambdas capture nothing, so they convert to the plain function pointer that rewritten
    // takes.
    const auto same = [](const std::string& v) { return v; };
    const auto comma = [](const std::string& v) { return decimalComma(v); };
    const auto quoted = [](const std::string& v) { return "\"" + v + "\""; };
    const auto quotedComma = [](const std::string& v) { return "\"" + decimalComma(v) + "\""; };
    return {
        {"\";\" with decimal commas", rewritten(lines, ';', comma)},
        {"\";\" with decimal points", rewritten(lines, ';', same)},
        {"quoted values", rewritten(lines, ',', quoted)},
        {"quoted decimal commas", rewritten(lines, ',', quotedComma)},
        {"\";\" with quoted decimal commas", rewritten(lines, ';', quotedComma)},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + std::string(plain)},
        {"UTF-16 LE", utf16(plain, true)},
        {"UTF-16 BE", utf16(plain, false)},
    };
}

} // namespace

int seqReaderOne(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    SequenceTable table;
    // The table starts with two known steps, so a refused load can be compared with before.
    table.replaceSteps({{"1.00", "0.10", "before"}, {"2.00", "0.20", ""}});
    const std::vector<StepTexts> before = {{"1.00", "0.10", "before"}, {"2.00", "0.20", ""}};
    SeqReadResult r = loadSeq(bytes, table);
    if (!r.ok) {
        require(!r.error.empty(), "a refused file has a message");
        // Step indices are 1-based: step(1) and step(2) are the two preset steps.
        require(table.stepCount() == 2 && table.step(1) == before[0] && table.step(2) == before[1],
                "a refused file leaves the table as it was");
        return 0;
    }
    require(size <= kSeqMaxFileBytes, "no file over the size limit is accepted");
    require(table.stepCount() >= 1, "at least one step");
    // Rows 1 up to RowCount()-1 are checked; row 0 is not.
    for (int i = 1; i < table.RowCount(); ++i) {
        // The step column must read the row's own number, for example "3" in row 3.
        require(table.cell(StepColumn, i) == intToText(i), "steps are numbered");
        // The comment column may hold commas; the value columns between VoltsColumn and
        // CommentColumn may not.
        for (int c = VoltsColumn; c <= CommentColumn; ++c) {
            const std::string& text = table.cell(c, i);
            require(text.size() <= kSeqMaxFieldLength, "fields within the length limit");
            require(text.find('\n') == std::string::npos, "no line end inside a field");
            if (c != CommentColumn)
                require(text.find(',') == std::string::npos, "no comma inside a value");
        }
    }

    // What the writer makes of it loads back to the same table and the same bytes.
    const std::string file = writeSeq(table, r.model.value_or(3));
    SequenceTable again;
    SeqReadResult back = loadSeq(file, again);
    // When the written file exceeds the size limit, only its refusal is checked, and the round
    // trip stops there.
    if (file.size() > kSeqMaxFileBytes) {
        require(!back.ok, "a written file over the limit is refused");
        return 0;
    }
    require(back.ok && !back.endMarkerMissing, "a written file loads");
    require(again.RowCount() == table.RowCount(), "same number of steps");
    for (int i = 1; i < table.RowCount(); ++i)
        require(again.step(i) == table.step(i), "same steps");
    // The table that was loaded back must be written to the very same bytes, so writing after one
    // load is a fixed point.
    require(writeSeq(again, back.model.value_or(3)) == file, "same bytes");
    return 0;
}

int csvImportOne(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const SupplyModel& model : supplyModels()) {
        CsvImportResult r = importCsv(bytes, model.maxVolts, model.maxAmps);
        if (!r.ok) {
            require(r.steps.empty() && !r.error.empty(), "a refused import has a message");
            // Input accepted by seedShaped must import under every model's limits.
            require(!seedShaped(bytes), "a file in the plain comma format is never refused");
            continue;
        }
        size_t lineEnds = 0;
        // "\r" and "\n" are each counted, so a "\r\n" file counts two per line and the bound below
        // is loose for it; for "1,2\n3,4" there is one line end, so at most two steps.
        for (char c : bytes)
            lineEnds += c == '\n' || c == '\r';
        require(!r.steps.empty(), "an import holds a step");
        require(r.steps.size() <= lineEnds + 1, "no more steps than lines");
        int last = 0;
        // last starts at 0, so the numbers must run strictly upward from at least 1 and stay
        // within the step count.
        for (int step : r.illegalSteps) {
            require(step > last && step <= static_cast<int>(r.steps.size()),
                    "illegal steps in order and in the table");
            last = step;
        }
        const CsvPreview preview = makeCsvPreview(r, "f.csv");
        // The preview's rows are capped by kPreviewRows, while stepCount must still count every
        // imported step.
        require(preview.rows.size() <= kPreviewRows && preview.stepCount == r.steps.size(),
                "the preview holds the first rows");
        for (const StepTexts& s : r.steps) {
            const float v = leadingFloat(s.volts);
            const float a = leadingFloat(s.amps);
            // Re-reading each value and formatting it again must give the same text, so every
            // value is already in the form that format42 or format32 writes.
            require(s.volts == format42(v) && s.amps == format32(a), "values are formatted");
            require(v >= 0.0f && v <= model.maxVolts, "volts within the limits");
            require(a >= 0.01f && a <= model.maxAmps, "amps within the limits");
            require(s.volts.size() <= 5 && s.amps.size() <= 5, "short values");
            require(s.comment.empty() || s.comment == kTextIllegalImport ||
                        s.comment == kTextVoltsExceeded || s.comment == kTextAmpsExceeded,
                    "only the import's own comments");
        }
    }

    // Differential: the same values in every other dialect import to the same steps, so a
    // dialect misread ("12,5" taken as 12.00) is caught, not only one that breaks the limits.
    // Limits far above any supply's compare every value as read, not as a replaced default.
    const std::optional<std::vector<PlainLine>> lines = plainLines(bytes);
    // Only files whose lines are all empty or plain volts,amps pairs take the differential check.
    if (!lines)
        return 0;
    constexpr float wide = 1e9f;
    const CsvImportResult plain = importCsv(bytes, wide, wide);
    // headingSkipped must be false: the first plain line counts as data, not as a heading.
    require(plain.ok && !plain.headingSkipped, "the plain comma form imports every line");
    for (const auto& [name, other] : otherDialects(*lines, bytes)) {
        const CsvImportResult r = importCsv(other, wide, wide);
        if (r.ok && !r.headingSkipped && r.steps == plain.steps &&
            r.illegalSteps == plain.illegalSteps)
            continue;
        // The dialect's name is printed before require aborts, so the report shows which rewrite
        // differed.
        std::fprintf(stderr, "in the dialect: %s\n", name);
        require(false, "each dialect imports the same steps as the plain comma form");
    }
    return 0;
}

} // namespace kadenzo::fuzz
