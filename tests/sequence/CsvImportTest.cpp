/*
 * Checks the CSV import that turns file bytes into step texts under a model's volt and amp limits.
 * importCsv finds the separator and decimal mark, skips a heading, byte-order mark and blank
 * lines, and swaps illegal values for "0.00" or "0.01" with a message in the comment.
 * importCsvInto writes the result into a SequenceTable only when the import succeeds.
 * describeDialect and makeCsvPreview turn a result into the text and rows shown before the import.
 */
#include "sequence/CsvImport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kadenzo;

namespace {

// Volt and amp limits for two supply models; most tests use the first pair, and the dialect tests
// use the second.
constexpr float kM1Volts = 30.8f, kM1Amps = 2.06f, kM2Volts = 35.4f, kM2Amps = 5.05f;
const std::string kIllegal = "Illegal values in imported data - Look for comments";
const std::string kVolts = "PSU Volts limit exceeded";
const std::string kAmps = "PSU Amps limit exceeded";

// Imports under the first model's limits, reports the error when the import fails, and returns the
// steps so that a case can compare them directly.
std::vector<StepTexts> import1(const std::string& bytes) {
    CsvImportResult r = importCsv(bytes, kM1Volts, kM1Amps);
    EXPECT_TRUE(r.ok) << r.error;
    return r.steps;
}

} // namespace

TEST(CsvImport, OneLineCases) {
    struct Case {
        const char* line;
        StepTexts step;
    };
    // An illegal volt value becomes "0.00" and an illegal or missing amp value "0.01", each with
    // its message. Values are shown with two decimals, so "1.234" reads as "1.23" and "0.009" as
    // "0.01", which is still under the 0.01 A minimum. "30.81,2.07" breaks both limits but keeps
    // only the amps message, and "1e999" is treated as over the limit.
    const Case cases[] = {
        {"31,1.5", {"0.00", "1.50", kVolts}},
        {"5,0.01", {"5.00", "0.01", ""}},
        {"5,0", {"5.00", "0.01", kAmps}},
        {"5,", {"5.00", "0.01", kAmps}},
        {"5,0.009", {"5.00", "0.01", kAmps}},
        {"-1,1", {"0.00", "1.00", kVolts}},
        {",1", {"0.00", "1.00", ""}},
        {"5,1", {"5.00", "1.00", ""}},
        {"1.234,1", {"1.23", "1.00", ""}},
        {"12.345,0.004", {"12.35", "0.01", kAmps}},
        {"30.8,2.06", {"30.80", "2.06", ""}},
        {"30.81,2.07", {"0.00", "0.01", kAmps}}, // both illegal: the I Limit message stays
        {"5,0.5,abc", {"5.00", "0.50", ""}},     // a third column is ignored
        {" 12 , 1 ", {"12.00", "1.00", ""}},
        {"1e999,1", {"0.00", "1.00", kVolts}},
    };
    // Each line is tried with CR LF, with LF, and with no line end, so the last line of a file
    // needs no terminator.
    for (const Case& c : cases) {
        for (const char* end : {"\r\n", "\n", ""}) {
            std::vector<StepTexts> steps = import1(std::string(c.line) + end);
            ASSERT_EQ(steps.size(), 1u) << c.line;
            EXPECT_EQ(steps[0], c.step)
                << "'" << c.line << "' ended by " << (end[0] ? "" : "nothing");
        }
    }
    // The limits are those passed in.
    EXPECT_EQ(importCsv("33,5\r\n", kM2Volts, kM2Amps).steps[0], (StepTexts{"33.00", "5.00", ""}));
    // 35.41 V is within model 2's 35.4 V limit in this case, while 5.06 A is over 5.05 A, so only
    // the amps are replaced.
    EXPECT_EQ(importCsv("35.41,5.06\r\n", kM2Volts, kM2Amps).steps[0],
              (StepTexts{"0.00", "0.01", kAmps}));
}

// When any line after the first is illegal, step 1's comment becomes the kIllegal summary,
// replacing step 1's own message: "31,1" then "2,9" leaves kIllegal rather than kVolts. An illegal
// step 1 on its own keeps its own message.
TEST(CsvImport, StepOneCarriesTheSummaryWhenALaterLineIsIllegal) {
    struct Case {
        const char* file;
        std::vector<std::string> comments;
    };
    const Case cases[] = {
        {"1,1\r\n2,1\r\n3,1\r\n", {"", "", ""}},
        {"1,1\r\n31,1\r\n3,1\r\n", {kIllegal, kVolts, ""}},
        {"1,1\r\n2,1\r\n3,9\r\n", {kIllegal, "", kAmps}},
        {"31,1\r\n2,1\r\n", {kVolts, ""}},
        {"31,1\r\n2,9\r\n", {kIllegal, kAmps}},
    };
    for (const Case& c : cases) {
        std::vector<StepTexts> steps = import1(c.file);
        ASSERT_EQ(steps.size(), c.comments.size()) << c.file;
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i].comment, c.comments[i]) << c.file << " step " << i + 1;
    }
}

// The same three steps must come from CR LF, LF or CR line ends, mixed ends, a missing final end,
// a leading byte-order mark, and trailing blank or whitespace-only lines.
TEST(CsvImport, LineEndsByteOrderMarkAndTrailingBlankLines) {
    const std::vector<StepTexts> expected = {
        {"1.00", "0.10", ""}, {"2.00", "0.20", ""}, {"3.00", "0.30", ""}};
    const char* files[] = {
        "1,0.1\r\n2,0.2\r\n3,0.3\r\n",
        "1,0.1\n2,0.2\n3,0.3\n",
        "1,0.1\r2,0.2\r3,0.3\r",
        "1,0.1\r\n2,0.2\n3,0.3",
        "1,0.1\r\n2,0.2\r\n3,0.3",
        "\357\273\2771,0.1\r\n2,0.2\r\n3,0.3\r\n", // byte-order mark (octal escapes)
        "1,0.1\r\n2,0.2\r\n3,0.3\r\n\r\n\r\n",
        "1,0.1\n2,0.2\n3,0.3\n\n  \n\t\n",
        "1,0.1\r\n2,0.2\r\n3,0.3\r\n \r\n",
    };
    for (const char* f : files)
        EXPECT_EQ(import1(f), expected) << f;

    // Blank lines are skipped wherever they are.
    EXPECT_EQ(import1("\r\n1,0.1\r\n\r\n \t\n2,0.2\n\n3,0.3\r\n"), expected);
    // A line without "," among lines with one has an empty I Limit.
    EXPECT_EQ(import1("1,0.1\r\n5\r\n")[1], (StepTexts{"5.00", "0.01", kAmps}));
    // A byte-order mark only counts at the very start.
    EXPECT_EQ(import1("1,0.1\r\n\357\273\2772,0.2\r\n")[1], (StepTexts{"0.00", "0.20", ""}));
}

// Only the first 99 bytes of a field are parsed. The volts field is 98 spaces then "59999", so
// byte 99 is "5" and the value is 5. The amps field cuts to "1" the same way, not 15 followed by
// zeros.
TEST(CsvImport, LongFieldsAreReadFromTheirFirst99Bytes) {
    // Within 99 bytes the value is 5 (and 1); the whole fields would read 59999 (and 15).
    std::string volts = std::string(98, ' ') + "59999";
    std::string amps = std::string(98, ' ') + "15" + std::string(300, '0');
    EXPECT_EQ(import1(volts + "," + amps + "\r\n2,1\r\n"),
              (std::vector<StepTexts>{{"5.00", "1.00", ""}, {"2.00", "1.00", ""}}));
    // A 99-byte field is read whole.
    EXPECT_EQ(import1(std::string(98, ' ') + "7,1")[0], (StepTexts{"7.00", "1.00", ""}));
}

// An empty file, one holding only a byte-order mark, blank lines, or a heading with no data lines
// is refused with the same message, and the two-step table is left as it was.
TEST(CsvImport, FileWithoutLinesIsRefusedAndTheTableStays) {
    for (const char* f : {"", "\xEF\xBB\xBF", "\r\n", "\n\n  \r\n", "Volts,Amps\r\n"}) {
        SequenceTable t;
        t.replaceSteps({{"1.00", "0.10", "A"}, {"2.00", "0.20", "B"}});
        CsvImportResult r = importCsvInto(f, kM1Volts, kM1Amps, t);
        EXPECT_FALSE(r.ok) << f;
        EXPECT_EQ(r.error, "The file holds no data to import.");
        EXPECT_EQ(t.stepCount(), 2);
        EXPECT_EQ(t.step(2), (StepTexts{"2.00", "0.20", "B"}));
    }
}

// The import replaces all ten old steps, renumbers the step column from 1, and clears the old
// comments. The current cell stays at row 2 while that row exists, and moves to row 1 after a
// one-row import.
TEST(CsvImport, ReplacesTheWholeTable) {
    SequenceTable t;
    std::vector<StepTexts> ten(10, StepTexts{"9.00", "1.00", "old"});
    t.replaceSteps(ten);
    t.setCurrentCell(AmpsColumn, 2);
    CsvImportResult r = importCsvInto("1,1\r\n2,1\r\n3,1\r\n", kM1Volts, kM1Amps, t);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(t.stepCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(t.cell(StepColumn, i), std::to_string(i));
        EXPECT_EQ(t.step(i), (StepTexts{std::to_string(i) + ".00", "1.00", ""}));
    }
    EXPECT_EQ(t.currentCell(), (CellPos{AmpsColumn, 2})); // its row still exists
    importCsvInto("1,1\r\n", kM1Volts, kM1Amps, t);
    EXPECT_EQ(t.currentCell(), (CellPos{AmpsColumn, 1}));
}

// The dialects a file may come in, and what lands in the table (model 2's limits).
TEST(CsvImport, DialectsAndWhatTheyImportAs) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<StepTexts> steps;
        CsvDialect dialect;
        bool heading;
    };
    // In the UTF-16 cases the std::string constructor is given the length, 30 and 28 bytes,
    // because the embedded NULs would otherwise end the literal early. The heading cases also
    // report headingSkipped.
    const std::vector<StepTexts> two = {{"12.50", "1.00", ""}, {"3.00", "0.25", ""}};
    const Case cases[] = {
        {"seed format", "12.5,1.0\r\n3,0.25\r\n", two, CsvDialect::Comma, false},
        {"semicolon, decimal comma", "12,5;1,0\r\n3;0,25\r\n", two, CsvDialect::Semicolon, false},
        {"semicolon, decimal point", "12.5;1.0\n3;0.25\n", two, CsvDialect::Semicolon, false},
        {"semicolon, blanks and a third column", " 12,5 ; 1,0 ;x\n3 ;0,25;\n", two,
         CsvDialect::Semicolon, false},
        {"quoted, semicolon", "\"12,5\";\"1,0\"\r\n\"3\";\"0,25\"\r\n", two, CsvDialect::Semicolon,
         false},
        {"quoted, comma", "\"12,5\",\"1,0\"\r\n\"3\",\"0.25\"\r\n", two, CsvDialect::Comma, false},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "12,5;1,0\r\n3;0,25\r\n",
         two, CsvDialect::Semicolon, false},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "1\0"
                     "2\0"
                     ",\0"
                     "5\0"
                     ";\0"
                     "1\0"
                     "\r\0\n\0"
                     "3\0"
                     ";\0"
                     "0\0"
                     ",\0"
                     "2\0"
                     "5\0",
                     30),
         two, CsvDialect::Semicolon, false},
        {"UTF-16 BE",
         std::string("\xFE\xFF"
                     "\0"
                     "1\0"
                     "2\0"
                     ".\0"
                     "5\0"
                     ",\0"
                     "1\0"
                     "\n\0"
                     "3\0"
                     ",\0"
                     "0\0"
                     ".\0"
                     "2\0"
                     "5",
                     28),
         two, CsvDialect::Comma, false},
        {"heading, comma", "Volts,Amps\r\n12.5,1\r\n3,0.25\r\n", two, CsvDialect::Comma, true},
        {"heading, semicolon", "\"Volts (V)\";\"Amps (A)\"\n12,5;1\n3;0,25\n", two,
         CsvDialect::Semicolon, true},
        {"blank lines anywhere", "\n\nVolts;Amps\n\n12,5;1\n \n3;0,25\n\n", two,
         CsvDialect::Semicolon, true},
        {"semicolon, values out of the limits and no numbers",
         "36;1\n5;6\n-1;1\nabc;1\n1.234,5;1\n5;\n",
         {{"0.00", "1.00", kIllegal},
          {"5.00", "0.01", kAmps},
          {"0.00", "1.00", kVolts},
          {"0.00", "1.00", kVolts},
          {"0.00", "1.00", kVolts},
          {"5.00", "0.01", kAmps}},
         CsvDialect::Semicolon,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvImportResult r = importCsv(c.bytes, kM2Volts, kM2Amps);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(r.dialect, c.dialect);
        EXPECT_EQ(r.headingSkipped, c.heading);
    }
    // illegalSteps lists step numbers from 1. This file's values hold no decimal commas, so it
    // reads as semicolon-separated with a decimal point.
    CsvImportResult r = importCsv("36;1\n5;1\n5;6\n", kM2Volts, kM2Amps);
    EXPECT_EQ(r.illegalSteps, (std::vector<int>{1, 3}));
    EXPECT_EQ(describeDialect(r), "values separated by \";\", decimal point");
    EXPECT_EQ(describeDialect(importCsv("1,5;1", kM2Volts, kM2Amps)),
              "values separated by \";\", decimal comma");
    EXPECT_EQ(describeDialect(importCsv("1.5,1", kM2Volts, kM2Amps)),
              "values separated by \",\", decimal point");
}

TEST(CsvImport, FilesOfNoRecognisedFormAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"one column", "12.5\r\n3\r\n", "no line separates volts and amps"},
        {"tab-separated", "12,5\t1,0\r\n3\t0,25\r\n", "separated by tabs"},
        {"tab-separated, points", "12.5\t1.0\n", "separated by tabs"},
        {"mixed separators", "12,5;1\r\n3,0.25\r\n", "some lines separate their values"},
        {"UTF-16 without its byte-order mark",
         std::string("1\0,\0"
                     "1\0",
                     6),
         "not text"},
        {"binary", std::string("5,1\r\n\x01\x02", 7), "not text"},
    };
    // Every refusal leaves r.steps empty, names its reason in r.error, and leaves the one-step
    // table as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceTable t;
        t.replaceSteps({{"1.00", "0.10", "A"}});
        CsvImportResult r = importCsvInto(c.bytes, kM2Volts, kM2Amps, t);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.steps.empty());
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_EQ(t.stepCount(), 1);
        EXPECT_EQ(t.step(1), (StepTexts{"1.00", "0.10", "A"}));
    }
}

TEST(CsvImport, ThePreviewHoldsTheFirstRowsAsTheyWillBeRead) {
    std::string file = "Volts;Amps\n";
    for (int i = 0; i < 120; ++i)
        file += (i == 3 || i == 99 ? "40;1\n" : "1,5;0,5\n");
    CsvImportResult r = importCsv(file, kM2Volts, kM2Amps);
    ASSERT_TRUE(r.ok);
    CsvPreview p = makeCsvPreview(r, "/d/steps.csv");
    EXPECT_EQ(p.fileName, "/d/steps.csv");
    EXPECT_EQ(p.dialect, "values separated by \";\", decimal comma");
    EXPECT_TRUE(p.headingSkipped);
    EXPECT_EQ(p.stepCount, 120u);
    EXPECT_EQ(p.illegalSteps, (std::vector<int>{4, 100}));
    ASSERT_EQ(p.rows.size(), kPreviewRows);
    EXPECT_EQ(p.rows[0], (StepTexts{"1.50", "0.50", kIllegal}));
    EXPECT_EQ(p.rows[3], (StepTexts{"0.00", "1.00", kVolts}));
}
