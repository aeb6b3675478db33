#pragma once
// Import of comma-separated files: one step per line, volts then amps. Every value
// is tested against the limits (single precision); an illegal value is replaced
// by its default and the step gets a comment saying which limit it broke.
#include "sequence/SequenceTable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kadenzo {

inline constexpr const char* kTextIllegalImport =
    "Illegal values in imported data - Look for comments";
inline constexpr const char* kTextVoltsExceeded = "PSU Volts limit exceeded";
inline constexpr const char* kTextAmpsExceeded = "PSU Amps limit exceeded";

// How a file separates its values.
enum class CsvDialect {
    Comma,     // "12.5,1.0": fields read as C-style leading numbers
    Semicolon, // "12,5;1,0" or "12.5;1.0", as spreadsheets write under many locales
};

struct CsvImportResult {
    bool ok = false;
    std::string error; // when !ok: why nothing was imported
    CsvDialect dialect = CsvDialect::Comma;
    bool decimalComma = false;   // a value was written with a decimal comma
    bool headingSkipped = false; // the first line was a heading
    std::vector<StepTexts> steps;
    std::vector<int> illegalSteps; // steps (from 1) with a value outside the limits
};

// The import of one file's bytes.
// - Text: a UTF-8 byte-order mark is skipped; a UTF-16 file (with its byte-order mark)
//   is read as 8-bit text. Other control characters than tab, CR and LF refuse the file.
// - Lines end in CR LF, LF or CR; the last may lack its line end. Blank lines are
//   skipped wherever they are. A first line whose first field holds no number (a
//   heading such as "Volts,Amps") is skipped.
// - Dialect: when a line separates its fields by ";" (outside quotes), every line must,
//   and a "," inside a value is its decimal comma. Otherwise the fields are separated
//   by ",": the Volts field runs to the first ",", the I Limit field from there to the
//   line end, each read as a C-style leading number (anything after it is ignored).
//   A file with neither separator, or with values separated by tabs, is refused.
// - A value in double quotes is read from inside them, with "," as decimal comma.
//   Values of the ";" dialect and quoted values must be whole numbers (blanks around
//   them aside); any other text in them is an illegal value. An empty value reads as 0.
// - Each field is read from at most its first 99 bytes.
// - Volts outside 0..maxVolts and amps outside 0.01..maxAmps are illegal.
CsvImportResult importCsv(std::string_view bytes, float maxVolts, float maxAmps);

// importCsv(), then, when it succeeds, its steps move into the table in place of
// its steps (numbered from 1; the current cell stays unless its row is gone),
// leaving the result's `steps` empty. A refused file leaves the table as it
// was. Setting unsavedChanges is the caller's part.
CsvImportResult importCsvInto(std::string_view bytes, float maxVolts, float maxAmps,
                              SequenceTable& table);

// "values separated by \",\", decimal point" and the like, for the preview.
std::string describeDialect(const CsvImportResult& result);

// What the preview before an import shows: the first rows as they will be read.
struct CsvPreview {
    std::string fileName;
    std::string dialect; // describeDialect()
    bool headingSkipped = false;
    size_t stepCount = 0; // steps the import makes
    std::vector<int> illegalSteps;
    std::vector<StepTexts> rows; // the first steps, from step 1
};

inline constexpr size_t kPreviewRows = 50;

CsvPreview makeCsvPreview(const CsvImportResult& result, const std::string& fileName,
                          size_t rows = kPreviewRows);

} // namespace kadenzo
