/*
 * Writes a sequence table as .seq bytes and reads such bytes back into step texts. writeSeq walks
 * the step rows, filling empty settings in the table itself before it writes them, and ends the
 * bytes with the "*" marker. readSeq scans line by line after the model line and splits each
 * record at its first three commas. It stops at "*", at the end of the bytes, or at the first
 * refused line. loadSeq hands readSeq's steps to the table only on success, and incompleteSeqText
 * words the warning shown when the marker was missing.
 */
#include "sequence/SeqFile.h"

#include "sequence/NumberText.h"

#include <utility>

namespace kadenzo {
namespace {

SeqReadResult refused(std::string message) {
    SeqReadResult r;
    r.error = std::move(message);
    return r;
}

std::string lineMessage(size_t line, const char* problem) {
    return "Line " + intToText(static_cast<long long>(line)) + " " + problem;
}

} // namespace

std::string writeSeq(SequenceTable& table, int model) {
    // The starting size covers the model digit, its CR LF and the "*"; each row adds its cell
    // texts, three commas, CR and LF. This is only a reservation: defaults written below may add
    // bytes.
    size_t size = 4;
    for (int i = 1; i < table.RowCount(); ++i) {
        for (int c = 0; c < kColumnCount; ++c)
            size += table.cell(c, i).size() + 1;
        size += 1;
    }
    std::string out;
    out.reserve(size);
    out += intToText(model).front();
    out += "\r\n";
    for (int i = 1; i < table.RowCount(); ++i) {
        for (int c : {VoltsColumn, AmpsColumn}) {
            if (table.cell(c, i).empty())
                table.setCell(c, i, cellDefault(c));
        }
        // Nothing is quoted, so a comma in the comment is written as it stands; readSeq takes
        // everything after the third comma as the comment, so the comment reads back unchanged.
        out += table.cell(StepColumn, i);
        out += ',';
        out += table.cell(VoltsColumn, i);
        out += ',';
        out += table.cell(AmpsColumn, i);
        out += ',';
        out += table.cell(CommentColumn, i);
        out += "\r\n";
    }
    out += '*';
    return out;
}

SeqReadResult readSeq(std::string_view bytes) {
    if (bytes.size() > kSeqMaxFileBytes)
        return refused("The file is larger than 200,000 bytes.");
    if (bytes.empty())
        return refused("The file is empty.");

    SeqReadResult result;
    if (bytes[0] == '1')
        result.model = 1;
    else if (bytes[0] == '2')
        result.model = 2;

    // Line 1 is the model line; its first byte may itself be the line end.
    size_t pos = bytes.find('\n');
    size_t line = 2;
    bool marker = false;
    // ++pos steps past the previous LF; an LF as the last byte leaves no further line.
    while (pos != std::string_view::npos && ++pos < bytes.size()) {
        // Reading ends at the first line that starts with "*", whatever follows it.
        if (bytes[pos] == '*') {
            marker = true;
            break;
        }
        const size_t lineEnd = bytes.find('\n', pos);
        const bool ended = lineEnd != std::string_view::npos;
        std::string_view text = bytes.substr(pos, ended ? lineEnd - pos : std::string_view::npos);
        if (ended && !text.empty() && text.back() == '\r')
            text.remove_suffix(1); // CR LF reads as one line end

        // Only the first three commas split fields, so "3,12.50,1.00,a, b" gives the comment "a,
        // b".
        size_t comma[3];
        size_t from = 0;
        bool complete = true;
        for (size_t& c : comma) {
            c = text.find(',', from);
            if (c == std::string_view::npos) {
                complete = false;
                break;
            }
            from = c + 1;
        }
        if (!complete) {
            // A short line that has a line end refuses the file; one without a line end is the cut
            // last record, which is dropped.
            if (ended)
                return refused(lineMessage(line, "has fewer than three commas."));
            result.lastRecordCut = true; // an incomplete last record without its line end
            break;
        }
        std::string_view fields[4] = {
            text.substr(0, comma[0]),
            text.substr(comma[0] + 1, comma[1] - comma[0] - 1),
            text.substr(comma[1] + 1, comma[2] - comma[1] - 1),
            text.substr(comma[2] + 1),
        };
        for (std::string_view f : fields) {
            if (f.size() > kSeqMaxFieldLength)
                return refused(lineMessage(line, "has a field longer than 159 characters."));
        }
        result.steps.push_back(
            {std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
        // When the last complete record has no line end, pos becomes npos, which ends the loop
        // with endMarkerMissing set.
        pos = lineEnd;
        ++line;
    }
    result.endMarkerMissing = !marker;
    if (result.steps.empty())
        return refused("The file holds no steps.");
    result.ok = true;
    return result;
}

std::string incompleteSeqText(const std::string& fileName, const SeqReadResult& read,
                              size_t steps) {
    const std::string count = intToText(static_cast<long long>(steps));
    const std::string next = intToText(static_cast<long long>(steps) + 1);
    std::string text = "File " + fileName + " is incomplete: ";
    // For example, with 4 steps loaded and a cut record, the text says the file ends inside step
    // 5.
    if (read.lastRecordCut)
        text += "it ends inside step " + next + ", which was not loaded, and ";
    else
        text += "steps after step " + count + " may be missing: ";
    text += "its end marker \"*\" is missing.\r";
    text += steps == 1 ? "The 1 step loaded counts" : "The " + count + " steps loaded count";
    text += " as unsaved changes.";
    return text;
}

SeqReadResult loadSeq(std::string_view bytes, SequenceTable& table) {
    SeqReadResult result = readSeq(bytes);
    if (result.ok)
        table.replaceSteps(std::move(result.steps));
    return result;
}

} // namespace kadenzo
