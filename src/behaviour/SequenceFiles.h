#pragma once
// The sequence editor's file operations: New, Load, Save, Save As and CSV import, and the
// name of the .seq file the table belongs to.
#include "behaviour/Context.h"

#include <mutex>
#include <string>

namespace kadenzo {

class SequenceEditor;

enum class SaveResult { Saved, NotSaved, WriteFailed };

class SequenceFiles {
public:
    SequenceFiles(Context& c, SequenceEditor& editor);
    SequenceFiles(const SequenceFiles&) = delete;
    SequenceFiles& operator=(const SequenceFiles&) = delete;

    // The .seq file the table was last loaded from or saved to; empty after New or an
    // import. Set on the windows' thread; a copy may be taken on any thread (a run's start
    // on the supply's thread takes one).
    std::string sequenceFile() const;
    void setSequenceFile(std::string name);

    // Validates the current cell and writes the .seq file: the sequence's own file when it
    // has one, else the one the user names.
    SaveResult save();
    // The same, always asking for the file ("Save As...").
    SaveResult saveAs();
    // Writes the table to `name` (already validated).
    SaveResult write(const std::string& name);
    // Offers to save unsaved changes, asks for a .seq file and replaces the table with it.
    void load();
    // Offers to save unsaved changes and resets the table to one default step.
    void newSequence();
    // Asks for a CSV file and replaces the table with its lines.
    void importCsv();

private:
    void resetTable();
    // New and Load: with unsaved changes, asks whether to save them first.
    enum class UnsavedAnswer {
        NoChanges,   // nothing to ask about
        SaveOffered, // Yes: save() ran (a file written, or its dialog cancelled)
        Discard,     // No
        Stop,        // Cancel, or Yes and the file could not be written: keep the table
    };
    UnsavedAnswer askAboutUnsavedChanges();

    Context& c;
    SequenceEditor& e_;
    mutable std::mutex fileMutex_;
    std::string sequenceFile_; // under fileMutex_
};

} // namespace kadenzo
