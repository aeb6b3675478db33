// New, Load, Save and CSV import from both windows' File menus, through the fake
// prompts, on real files; and the close query's save.
#include "EditorFixture.h"
#include "behaviour/Runner.h"
#include "sequence/CsvImport.h"
#include "sequence/SeqFile.h"
#include "sequence/SupplyModels.h"

#include <filesystem>

#include <sys/stat.h>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

using EditorFiles = EditorFixture;

// The expected prompt records: each shown prompt is stored in prompts.shown as its kind, a colon
// and its text, so tests compare whole sequences such as the open dialog followed by one error.
const std::string kUnsavedLost = std::string("confirm:") + kTextUnsavedDataLost;
const std::string kSeqDialog = "save:Kadenzo Files|*.seq";
const std::string kOpenDialog = "open:Kadenzo Files|*.seq";
const std::string kCsvDialog = "open:Comma Separated Values|*.csv";

// A step as a fresh table holds it: Volts "0.00", Amps "0.01" and no comment, as both the saved
// default table and New's reset show.
const StepTexts Fresh{"0.00", "0.01", ""};

// ---------------------------------------------------------------- save

TEST_F(EditorFiles, SavesTheDefaultTableAsEighteenBytes) {
    // prompts.files queues the name the save dialog returns; with it queued, Save from the main
    // window's menu writes at once.
    const std::string file = path("default.seq");
    prompts.files = {file};
    main()->Save1->trigger();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{kSeqDialog});
    // The file is the model digit, one line per step as number,volts,amps,comment, then "*"; lines
    // end in CR LF and the marker has no line end after it.
    EXPECT_EQ(readFile(file), std::string("1\r\n1,0.00,0.01,\r\n*"));
    // 18 bytes: "1" plus CR LF is 3, "1,0.00,0.01," plus CR LF is 14, and "*" is 1.
    EXPECT_EQ(readFile(file).size(), 18u);
    EXPECT_EQ(ctx().SaveDialog1.fileName, file) << "the dialog proposes it next time";
}

TEST_F(EditorFiles, SavesTheCellsAsTheyStand) {
    // Step 1 has a blank Volts cell and step 2 a blank Amps cell; the save fills them with 0.00
    // and 0.01, and the comment's own comma is written unquoted.
    setSteps({{"", "0.50", "Ramp up, slow"}, {"12.50", "", ""}}, CommentColumn, 1);
    ed().unsavedChanges = 1;
    // Model 2 is selected so the file's first line becomes "2".
    selectModel2();
    const std::string file = path("two.seq");
    prompts.files = {file};
    EXPECT_EQ(ed().SaveSequence(), SequenceEditor::SaveResult::Saved);
    EXPECT_EQ(readFile(file), "2\r\n1,0.00,0.50,Ramp up, slow\r\n2,12.50,0.01,\r\n*");
    EXPECT_EQ(cell(VoltsColumn, 1), "0.00") << "the table holds what the file holds";
    EXPECT_EQ(cell(AmpsColumn, 2), "0.01");
    EXPECT_EQ(ed().unsavedChanges, 0);
}

// With no name queued, the save dialog counts as cancelled: NotSaved, and the unsaved flag keeps
// its 1.
TEST_F(EditorFiles, ACancelledDialogOrARejectedCellWritesNothing) {
    ed().unsavedChanges = 1;
    EXPECT_EQ(ed().SaveSequence(), SequenceEditor::SaveResult::NotSaved);
    EXPECT_EQ(prompts.shown, std::vector<std::string>{kSeqDialog});
    EXPECT_EQ(ed().unsavedChanges, 1);

    prompts.clear();
    // "31" is over model 1's 30.80 V limit named in the expected message; the cell check runs
    // before any dialog, so only a beep and the error appear and the cell goes back to 0.00.
    table().setCell(VoltsColumn, 1, "31");
    prompts.files = {path("never.seq")};
    EXPECT_EQ(ed().SaveSequence(), SequenceEditor::SaveResult::NotSaved);
    EXPECT_EQ(prompts.shown,
              (std::vector<std::string>{"beep",
                                        std::string("error:") + kTextValueExceeds + " (30.80 V)"}));
    EXPECT_EQ(cell(VoltsColumn, 1), "0.00");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("never.seq"))));
    EXPECT_EQ(ed().unsavedChanges, 1);
}

TEST_F(EditorFiles, AFailedWriteLeavesTheOldFileAndTheFlag) {
    // A name so long that no file can be created beside it: the old file stays.
    const std::string old = path(std::string(250, 'n'));
    writeFile(old, "old contents");
    const std::string missingFolder = path("no/such/folder/x.seq");
    // Both targets must fail the same way: the over-long name and a path whose folders do not
    // exist.
    for (const std::string& file : {old, missingFolder}) {
        SCOPED_TRACE(file.substr(0, 60));
        prompts.clear();
        setSteps({{"1.00", "0.10", "new"}});
        ed().unsavedChanges = 1;
        prompts.files = {file};
        EXPECT_EQ(ed().SaveSequence(), SequenceEditor::SaveResult::WriteFailed);
        ASSERT_EQ(prompts.shown.size(), 2u);
        // rfind with position 0 is a prefix test, so the message must begin with the file name and
        // a CR; the next check requires a reason after it.
        EXPECT_EQ(prompts.shown[1].rfind("error:Cannot write file " + file + "\r", 0), 0u)
            << prompts.shown[1];
        EXPECT_GT(prompts.shown[1].size(), ("error:Cannot write file " + file + "\r").size())
            << "the reason follows the name";
        EXPECT_EQ(ed().unsavedChanges, 1);
    }
    // After both failed saves the existing file still holds its old bytes, so a failed write must
    // not cut the target short.
    EXPECT_EQ(readFile(old), "old contents");
}

// Save (Ctrl+S) writes the sequence's own file once it has one; Save As (Ctrl+Shift+S)
// always asks. In both windows.
TEST_F(EditorFiles, SaveWritesTheCurrentFileAndSaveAsAlwaysAsks) {
    const std::string loaded = path("loaded.seq");
    const std::string other = path("other.seq");
    // Both windows are run so that each one's shortcuts reach the same editor.
    for (QWidget* window : std::initializer_list<QWidget*>{main(), form()}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        // The files are reset each pass so the second window starts where the first did.
        writeFile(loaded, "1\r\n1,1.00,0.10,old\r\n*");
        QFile::remove(QString::fromStdString(other));
        // A zero flag keeps Load from asking about unsaved data, so only the open dialog is shown.
        ed().unsavedChanges = 0;
        prompts.clear();
        prompts.files = {loaded};
        main()->Load1->trigger();
        ASSERT_EQ(ed().sequenceFile(), loaded);
        prompts.clear();

        // Key clicks only reach a shortcut on the active window, hence the wait; the ASSERT stops
        // the pass if activation never comes.
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        table().setCell(CommentColumn, 1, "new");
        ed().unsavedChanges = 1;
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(prompts.shown, std::vector<std::string>{}) << "Save asks nothing";
        EXPECT_EQ(readFile(loaded), "1\r\n1,1.00,0.10,new\r\n*");
        EXPECT_EQ(ed().unsavedChanges, 0);

        table().setCell(CommentColumn, 1, "as");
        prompts.files = {other};
        // Save As shows the dialog even though the sequence has a file, writes only the new name
        // and leaves the loaded file as Save left it.
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(prompts.shown, std::vector<std::string>{kSeqDialog});
        EXPECT_EQ(readFile(other), "1\r\n1,1.00,0.10,as\r\n*");
        EXPECT_EQ(readFile(loaded), "1\r\n1,1.00,0.10,new\r\n*");
        EXPECT_EQ(ed().sequenceFile(), other) << "the file saved as is the sequence's file now";

        // After New the sequence has no file: Save asks.
        prompts.clear();
        ed().unsavedChanges = 0;
        // The zero flag lets New run without the unsaved-data prompt.
        main()->New1->trigger();
        prompts.clear();
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(prompts.shown, std::vector<std::string>{kSeqDialog});
    }
}

TEST_F(EditorFiles, ASaveOverAnOldFileReplacesItWhole) {
    const std::string file = path("over.seq");
    // 5000 bytes of old content against an 18-byte table: any leftover tail would show in the
    // comparison below.
    writeFile(file, std::string(5000, 'x'));
    prompts.files = {file};
    EXPECT_EQ(ed().SaveSequence(), SequenceEditor::SaveResult::Saved);
    EXPECT_EQ(readFile(file), "1\r\n1,0.00,0.01,\r\n*");
}

// ---------------------------------------------------------------- load

TEST_F(EditorFiles, LoadsAFileForAnotherModel) {
    const std::string file = path("two.seq");
    writeFile(file, "2\r\n1,0.00,0.01,\r\n2,12.50,1.00,Ramp up, slow\r\n*");
    // The hidden form and disabled buttons are states the load must change; each is checked again
    // afterwards.
    form()->hide();
    main()->Button6->setEnabled(false);
    form()->Button2->setEnabled(false);
    prompts.files = {file};
    main()->Load1->trigger();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{kOpenDialog}) << "nothing to save";
    // The first record matches Fresh; the second keeps its comment with its comma.
    EXPECT_EQ(steps(), (std::vector<StepTexts>{Fresh, {"12.50", "1.00", "Ramp up, slow"}}));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(st().selectedModel, 2);
    // The header digit 2 brings model 2's limits with it; the radio buttons of both windows
    // follow.
    EXPECT_FLOAT_EQ(st().maxVolts, 35.4f);
    EXPECT_FLOAT_EQ(st().maxAmps, 5.05f);
    EXPECT_TRUE(main()->Vd826R1->isChecked());
    EXPECT_FALSE(main()->KM417R1->isChecked());
    EXPECT_TRUE(form()->Vd826R1->isChecked());
    EXPECT_FALSE(form()->KM417R1->isChecked());
    // The table's current cell and the grid's selection both move to step 1's Volts.
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 1}));
    EXPECT_EQ(gridCell(), (CellPos{VoltsColumn, 1}));
    EXPECT_TRUE(form()->Button2->isEnabled());
    EXPECT_TRUE(form()->isVisible());
    EXPECT_TRUE(main()->Button6->isEnabled());
    EXPECT_EQ(ed().unsavedChanges, 0);
    EXPECT_EQ(ctx().OpenDialog1.fileName, file);
}

TEST_F(EditorFiles, LoadKeepsTextsAsStoredAndNumbersTheSteps) {
    const std::string file = path("raw.seq");
    // Stored step numbers 5, 7 and 9 are replaced by 1, 2 and 3; the 20 steps already in the table
    // are all dropped.
    writeFile(file, "1\r\n5,1.00,0.10,a\r\n7,5,1,b\r\n9,3,0.3,c\r\n*");
    setSteps(std::vector<StepTexts>(20, Fresh), VoltsColumn, 1);
    prompts.files = {file};
    form()->Load1->trigger();
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3"}));
    // Moving to the last step, then to step 1, validates the cells left on the way:
    // step 1's Volts and step 3's Volts. The middle step stays as stored.
    EXPECT_EQ(steps(), (std::vector<StepTexts>{
                           {"1.00", "0.10", "a"}, {"5", "1", "b"}, {"3.00", "0.3", "c"}}));
    EXPECT_EQ(prompts.shown, std::vector<std::string>{kOpenDialog});
    EXPECT_EQ(st().selectedModel, 1);
}

// Cells the supply must not get are named when the file is loaded and kept as stored
// (no cell check replaces one on the way), so the user corrects them; Start refuses
// them until then.
TEST_F(EditorFiles, LoadNamesTheStepsThatBreakTheRulesAndKeepsThemAsStored) {
    const std::string file = path("bad.seq");
    // Steps 1 and 8 break the limits, 3 is nan, 4 negative, 5 huge, 6 holds a NUL byte (the
    // two-argument string keeps it) and 7 is 159 digits long; step 2 alone passes, so seven are
    // bad: five are named and "2 more" covers steps 7 and 8.
    writeFile(file, std::string("1\r\n1,99.00,9.99,\r\n2,1.00,0.10,ok\r\n3,nan,0.10,\r\n") +
                        "4,-5,0.10,\r\n5,1e308,0.10,\r\n6," + std::string("1\0", 2) +
                        ",0.10,\r\n7," + std::string(159, '1') + ",0.10,\r\n8,33,1,\r\n*");
    prompts.files = {file};
    main()->Load1->trigger();
    // The ASSERT stops the test before prompts.shown[1] is read if fewer prompts came.
    ASSERT_EQ(prompts.shown.size(), 2u) << "the open dialog and one message";
    EXPECT_EQ(prompts.shown[1], "error:File " + file +
                                    ": steps 1, 3, 4, 5, 6 and 2 more hold a value that is not "
                                    "a number within the supply's limits (Volts 0 to 30.80, "
                                    "I Limit 0 to 2.06).\rCorrect them before running the "
                                    "sequence.");
    // Bad cells keep their stored text, not reformatted to two decimals.
    EXPECT_EQ(table().step(1), (StepTexts{"99.00", "9.99", ""}));
    EXPECT_EQ(table().step(8), (StepTexts{"33", "1", ""}));
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 1}));
    // A load with bad steps still counts as saved; only the message tells the user.
    EXPECT_EQ(ed().unsavedChanges, 0);

    // Start refuses the table and sends nothing.
    prompts.clear();
    serial.clearRecords();
    // Start gets the same check and refuses with the same list; nothing reaches the serial wire
    // and Button8 stays enabled.
    ctx().runner->start();
    EXPECT_EQ(serial.wire, "");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].starts_with("error:Sequence not started: steps 1, 3, 4, 5, 6 "
                                             "and 2 more hold"))
        << prompts.shown[0];
    EXPECT_TRUE(main()->Button8->isEnabled());

    // A table without such steps loads as before, with no message.
    writeFile(file, "2\r\n1,35.40,5.05,\r\n*");
    prompts.clear();
    prompts.files = {file};
    main()->Load1->trigger();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{kOpenDialog});
}

TEST_F(EditorFiles, ALoadedModelsLimitsApplyToTheCellsLeftOnTheWay) {
    const std::string file = path("high.seq");
    writeFile(file, "2\r\n1,33.00,5.00,\r\n2,34,5,\r\n*");
    // Model 1 is current before the load; step 2's Volts "34" is checked when the cursor passes it
    // and becomes "34.00" under model 2's limits, not refused under model 1's 30.80.
    setSteps({Fresh}, VoltsColumn, 1);
    prompts.files = {file};
    main()->Load1->trigger();
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"33.00", "5.00", ""}, {"34.00", "5", ""}}));
    EXPECT_TRUE(prompts.shown.size() == 1) << "no rejection: the file is for model 2";
}

TEST_F(EditorFiles, ModelDigitsOfTheFile) {
    struct Case {
        const char* digit;
        int from;
        int model;
    } cases[] = {{"1", 2, 1}, {"2", 1, 2}, {"3", 2, 2}, {"3", 1, 1}, {"9", 2, 2}, {"x", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("digit ") + c.digit);
        (c.from == 1 ? main()->KM417R1 : main()->Vd826R1)->trigger();
        const std::string file = path("m.seq");
        writeFile(file, std::string(c.digit) + "\r\n1,1.00,0.50,\r\n*");
        prompts.files = {file};
        main()->Load1->trigger();
        EXPECT_EQ(steps(), (std::vector<StepTexts>{{"1.00", "0.50", ""}}));
        EXPECT_EQ(st().selectedModel, c.model);
        // The expected limits are looked up in the model table rather than written out.
        const SupplyModel* m = findSupplyModel(c.model);
        EXPECT_FLOAT_EQ(st().maxVolts, m->maxVolts);
        EXPECT_EQ(main()->KM417R1->isChecked(), c.model == 1);
        EXPECT_EQ(form()->Vd826R1->isChecked(), c.model == 2);
    }
}

TEST_F(EditorFiles, AFileForModel3KeepsModel3sLimits) {
    // A different configuration needs a new application, so the fixture is torn down and SetUp is
    // run again before the load.
    config = "3,0,1";
    app.reset();
    SetUp();
    const std::string file = path("m3.seq");
    writeFile(file, "3\r\n1,35.00,5.00,\r\n*");
    prompts.files = {file};
    main()->Load1->trigger();
    EXPECT_EQ(st().selectedModel, 3);
    EXPECT_FLOAT_EQ(st().maxVolts, 35.4f);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"35.00", "5.00", ""}}));
}

TEST_F(EditorFiles, RefusedFilesLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"too large", "2\r\n1,1.00,0.50," + std::string(kSeqMaxFileBytes, 'c') + "\r\n*",
         "200,000"},
        {"two commas", "2\r\n1,1.00,0.50,\r\n2,1.00\r\n*", "commas"},
        {"long field", "2\r\n1,1.00,0.50," + std::string(160, 'c') + "\r\n*", "159"},
        {"no records", "2\r\n*", "no steps"},
        {"empty", "", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Model 1 is selected each pass so that a header digit 2 applied by mistake would show.
        main()->KM417R1->trigger();
        // The current cell sits on step 2's Amps so that any move would show.
        setSteps({{"1.00", "0.10", "keep"}, {"2.00", "0.20", "me"}}, AmpsColumn, 2);
        form()->Button2->setEnabled(false);
        const std::string file = path("bad.seq");
        writeFile(file, c.bytes);
        prompts.files = {file};
        form()->Load1->trigger();
        ASSERT_EQ(prompts.shown.size(), 2u);
        // Each refusal starts with the file name and a CR; its reason holds the case's text.
        EXPECT_EQ(prompts.shown[1].rfind("error:Cannot load file " + file + "\r", 0), 0u);
        EXPECT_NE(prompts.shown[1].find(c.reason), std::string::npos) << prompts.shown[1];
        EXPECT_EQ(steps(),
                  (std::vector<StepTexts>{{"1.00", "0.10", "keep"}, {"2.00", "0.20", "me"}}));
        EXPECT_EQ(table().currentCell(), (CellPos{AmpsColumn, 2}));
        EXPECT_EQ(st().selectedModel, 1) << "the model digit is not applied";
        EXPECT_FALSE(form()->Button2->isEnabled());
    }
}

// A file cut short loads what it holds, says what is missing, and counts as unsaved:
// a later New or Load asks first, and a save is the user's choice.
TEST_F(EditorFiles, AFileWithoutItsEndMarkerIsNamedAndLoadsAsUnsaved) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<StepTexts> steps;
        std::string message;
    } cases[] = {
        {"cut inside record 3",
         "1\r\n1,1.00,0.10,a\r\n2,2.00,0.20,b\r\n3,3.0",
         {{"1.00", "0.10", "a"}, {"2.00", "0.20", "b"}},
         "is incomplete: it ends inside step 3, which was not loaded, and its end marker "
         "\"*\" is missing.\rThe 2 steps loaded count as unsaved changes."},
        {"no final *",
         "1\r\n1,1.00,0.10,a\r\n2,2.00,0.20,b\r\n",
         {{"1.00", "0.10", "a"}, {"2.00", "0.20", "b"}},
         "is incomplete: steps after step 2 may be missing: its end marker \"*\" is "
         "missing.\rThe 2 steps loaded count as unsaved changes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed().unsavedChanges = 0;
        prompts.clear();
        const std::string file = path("cut.seq");
        writeFile(file, c.bytes);
        prompts.files = {file};
        main()->Load1->trigger();
        EXPECT_EQ(steps(), c.steps);
        EXPECT_EQ(prompts.shown,
                  (std::vector<std::string>{kOpenDialog, "error:File " + file + " " + c.message}));
        // The steps that did load set the unsaved flag.
        EXPECT_EQ(ed().unsavedChanges, 1);
    }
    // New now asks before the loaded steps are dropped.
    prompts.clear();
    // Cancel at the unsaved-data prompt stops New, so the two loaded steps stay.
    prompts.answers = {Prompts::Answer::Cancel};
    main()->New1->trigger();
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(table().stepCount(), 2);
}

TEST_F(EditorFiles, ADirectoryOrFifoChosenAsAFileIsNoFile) {
    setSteps({{"1.00", "0.10", "keep"}});
    const std::string dir = path("folder.seq");
    std::filesystem::create_directories(dir);
    const std::string fifo = path("fifo.seq");
    // mode 0600 is read and write for the owner only; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {dir, fifo}) {
        prompts.clear();
        prompts.files = {name};
        main()->Load1->trigger();
        // A directory and a FIFO both get the same refusal, "Not a regular file", and the table
        // stays.
        EXPECT_EQ(prompts.shown,
                  (std::vector<std::string>{kOpenDialog, "error:Cannot load file " + name +
                                                             "\rNot a regular file"}));
        EXPECT_EQ(steps(), (std::vector<StepTexts>{{"1.00", "0.10", "keep"}}));
    }
}

TEST_F(EditorFiles, AFileThatCannotBeOpenedChangesNothingSilently) {
    setSteps({{"1.00", "0.10", "keep"}});
    // A name that does not exist yields no message at all beyond the dialog; an empty name
    // returned by the dialog changes nothing either.
    prompts.files = {path("missing.seq")};
    main()->Load1->trigger();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{kOpenDialog});
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"1.00", "0.10", "keep"}}));
    prompts.files = {std::string()};
    main()->Load1->trigger();
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"1.00", "0.10", "keep"}}));
}

TEST_F(EditorFiles, CommentBytesSurviveLoadAndSave) {
    std::string comments = "Ramp up, slow";
    std::string high;
    // The 128 byte values from 0x80 to 0xFF are split 100 and 28 across steps 2 and 3; step 3 also
    // ends with a comma, a semicolon, both quote marks and a tab.
    for (int b = 0x80; b <= 0xFF; ++b)
        high += static_cast<char>(b);
    const std::string bytes = "2\r\n1,1.00,0.10," + comments + "\r\n2,2.00,0.20," +
                              high.substr(0, 100) + "\r\n3,3.00,0.30," + high.substr(100) +
                              ",;\"'\t\r\n*";
    const std::string in = path("in.seq");
    const std::string out = path("out.seq");
    writeFile(in, bytes);
    // The names are used in order: the first by Load's dialog, the second by Save As's.
    prompts.files = {in, out};
    main()->Load1->trigger();
    main()->SaveAs1->trigger(); // to another file
    // Every byte comes back in the same place, so no step of load or save changes comment bytes.
    EXPECT_EQ(readFile(out), bytes);
    // The grid shows each byte as the character of that code.
    EXPECT_EQ(app->gridView()
                  .gridModel()
                  ->data(app->gridView().gridModel()->indexOf(CommentColumn, 2))
                  .toString(),
              QString::fromLatin1(high.substr(0, 100).data(), 100));
}

TEST_F(EditorFiles, InsertAndCopyRightAfterLoadingOneStep) {
    const std::string file = path("one.seq");
    writeFile(file, "1\r\n1,4.00,0.40,x\r\n*");
    // For Button3 the new first step is Fresh; for Button4 it takes step 1's Volts and Amps but
    // not its comment; either way the loaded step moves to step 2.
    for (QPushButton* b : {form()->Button3, form()->Button4}) {
        SCOPED_TRACE(b->text().toStdString());
        // The flag is cleared each pass so the second Load does not ask about the step the first
        // pass added.
        ed().unsavedChanges = 0;
        prompts.files = {file};
        main()->Load1->trigger();
        click(b);
        const StepTexts first = b == form()->Button3 ? Fresh : StepTexts{"4.00", "0.40", ""};
        EXPECT_EQ(steps(), (std::vector<StepTexts>{first, {"4.00", "0.40", "x"}}));
        EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 1}));
    }
}

// ---------------------------------------------------------------- the unsaved-data prompt

TEST_F(EditorFiles, LoadAsksFirstWhenThereAreUnsavedChanges) {
    const std::string file = path("next.seq");
    writeFile(file, "1\r\n1,9.00,0.90,next\r\n*");
    const StepTexts mine{"1.00", "0.10", "mine"};
    const StepTexts next{"9.00", "0.90", "next"};

    struct Case {
        const char* name;
        Prompts::Answer answer;
        // std::nullopt stands for a cancelled dialog; Yes uses the first name to save and the next
        // to open.
        std::vector<std::optional<std::string>> files; // save (Yes), then open
        std::vector<StepTexts> after;
        bool saved;
    } cases[] = {
        {"Cancel", Prompts::Answer::Cancel, {}, {mine}, false},
        {"No", Prompts::Answer::No, {file}, {next}, false},
        {"Yes", Prompts::Answer::Yes, {path("saved.seq"), file}, {next}, true},
        // The prompt said the data would be lost: the table is reset all the same.
        {"Yes, save cancelled", Prompts::Answer::Yes, {std::nullopt, std::nullopt}, {Fresh}, false},
        // A write that failed keeps the table (and does not go on to load).
        {"Yes, write failed", Prompts::Answer::Yes, {path("no/such/dir.seq"), file}, {mine}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // saved.seq is removed each pass so the existence check reflects only this case.
        QFile::remove(QString::fromStdString(path("saved.seq")));
        ed().setSequenceFile({}); // steps from no file: Yes asks where to save them
        setSteps({mine});
        ed().unsavedChanges = 1;
        prompts.answers = {c.answer};
        // prompts.files takes the optional names as they are, so a queued cancel comes back in
        // order.
        prompts.files.assign(c.files.begin(), c.files.end());
        form()->Load1->trigger();
        ASSERT_FALSE(prompts.shown.empty());
        EXPECT_EQ(prompts.shown[0], kUnsavedLost);
        EXPECT_EQ(steps(), c.after);
        // Only the plain Yes case leaves a saved file, holding the table from before the load.
        EXPECT_EQ(QFile::exists(QString::fromStdString(path("saved.seq"))), c.saved);
        if (c.saved) {
            EXPECT_EQ(readFile(path("saved.seq")), "1\r\n1,1.00,0.10,mine\r\n*");
        }
    }
}

TEST_F(EditorFiles, NewResetsToOneDefaultStep) {
    const StepTexts mine{"1.00", "0.10", "mine"};
    struct Case {
        const char* name;
        int unsaved;
        Prompts::Answer answer;
        std::vector<std::optional<std::string>> files;
        bool asked;
        std::vector<StepTexts> after;
    } cases[] = {
        {"nothing to save", 0, Prompts::Answer::Cancel, {}, false, {Fresh}},
        {"Cancel", 1, Prompts::Answer::Cancel, {}, true, {mine, mine}},
        {"No", 1, Prompts::Answer::No, {}, true, {Fresh}},
        {"Yes", 1, Prompts::Answer::Yes, {path("new.seq")}, true, {Fresh}},
        {"Yes, save cancelled", 1, Prompts::Answer::Yes, {std::nullopt}, true, {Fresh}},
        {"Yes, write failed", 1, Prompts::Answer::Yes, {path("no/dir/x.seq")}, true, {mine, mine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectModel2();
        setSteps({mine, mine}, CommentColumn, 2);
        form()->hide();
        form()->Button2->setEnabled(true);
        ed().unsavedChanges = c.unsaved;
        prompts.answers = {c.answer};
        prompts.files.assign(c.files.begin(), c.files.end());
        (c.unsaved ? main()->New1 : form()->New1)->trigger();
        // The prompt appears once when the flag is set and never otherwise.
        EXPECT_EQ(prompts.count(kUnsavedLost), c.asked ? 1 : 0);
        EXPECT_EQ(steps(), c.after);
        // After a reset the single step is number 1, the flag is 0 and the cursor keeps its column
        // but moves to step 1.
        if (c.after.size() == 1) {
            EXPECT_EQ(numbers(), std::vector<std::string>{"1"});
            EXPECT_EQ(ed().unsavedChanges, 0);
            EXPECT_EQ(table().currentCell(), (CellPos{CommentColumn, 1}));
        }
        // The model, the limits, Delete and the window stay.
        EXPECT_EQ(st().selectedModel, 2);
        EXPECT_FLOAT_EQ(st().maxVolts, 35.4f);
        EXPECT_TRUE(form()->Button2->isEnabled());
        EXPECT_FALSE(form()->isVisible());
    }
    // Only the Yes case writes new.seq: two steps under header 2, as model 2 was selected.
    EXPECT_EQ(readFile(path("new.seq")), "2\r\n1,1.00,0.10,mine\r\n2,1.00,0.10,mine\r\n*");
}

// ---------------------------------------------------------------- CSV import

TEST_F(EditorFiles, ImportReplacesTheTableWithTheCheckedLines) {
    const std::string file = path("in.csv");
    // Traced line by line: 1.234 rounds to 1.23 and is marked illegal; 31 and -1 Volts become 0.00
    // marked over; an empty Volts becomes 0.00 unmarked; Amps 0 or empty become 0.01 marked over;
    // 5,0.01 passes; the "Volts,Amps" line last reads as 0.00 and 0.01 with Amps marked.
    writeFile(file, "5,1.234\r\n31,1.5\r\n-1,1\r\n,1\r\n5,0\r\n5,\r\n5,0.01\r\nVolts,Amps\r\n");
    setSteps(std::vector<StepTexts>(10, {"1.00", "0.10", "old"}), AmpsColumn, 4);
    form()->Button2->setEnabled(false);
    form()->hide();
    prompts.files = {file};
    main()->Import1->trigger();
    // The import asks nothing about the unsaved steps it replaces; it shows the preview instead
    // and sets the flag itself.
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{kCsvDialog, "preview:" + file}))
        << "no unsaved-data prompt";
    EXPECT_EQ(steps(), (std::vector<StepTexts>{
                           {"5.00", "1.23", kTextIllegalImport},
                           {"0.00", "1.50", kTextVoltsExceeded},
                           {"0.00", "1.00", kTextVoltsExceeded},
                           {"0.00", "1.00", ""},
                           {"5.00", "0.01", kTextAmpsExceeded},
                           {"5.00", "0.01", kTextAmpsExceeded},
                           {"5.00", "0.01", ""},
                           {"0.00", "0.01", kTextAmpsExceeded},
                       }));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(ed().unsavedChanges, 1);
    // Eight steps remain, so the cursor on step 4 keeps its place.
    EXPECT_EQ(table().currentCell(), (CellPos{AmpsColumn, 4})) << "the current cell stays";
    EXPECT_EQ(gridCell(), (CellPos{AmpsColumn, 4}));
    EXPECT_FALSE(form()->Button2->isEnabled()) << "Delete is left as it was";
    EXPECT_FALSE(form()->isVisible());
    EXPECT_EQ(st().selectedModel, 1);
    EXPECT_EQ(ctx().importdialog.fileName, file);
}

TEST_F(EditorFiles, ImportFromTheEditorMenuAndLinesOfAnyEnding) {
    const std::string file = path("lf.csv");
    // A UTF-8 byte order mark, lines ending in LF alone and trailing empty lines still give three
    // steps.
    writeFile(file, "\xEF\xBB\xBF"
                    "1,0.5\n2,0.6\n3,0.7\n\n\n");
    setSteps(std::vector<StepTexts>(10, Fresh), VoltsColumn, 9);
    prompts.files = {file};
    form()->Importcsv1->trigger();
    EXPECT_EQ(steps(), (std::vector<StepTexts>{
                           {"1.00", "0.50", ""}, {"2.00", "0.60", ""}, {"3.00", "0.70", ""}}));
    // Step 9 no longer exists, so the cursor moves to the last step and keeps its column.
    EXPECT_EQ(table().currentCell(), (CellPos{VoltsColumn, 3})) << "its row is gone";
    EXPECT_EQ(gridCell(), (CellPos{VoltsColumn, 3}));
}

// A spreadsheet's semicolon file with decimal commas: the preview shows the rows as they
// will be read and which break the limits; Cancel leaves the table, Import replaces it.
TEST_F(EditorFiles, ImportShowsAPreviewOfTheRowsFirst) {
    selectModel2();
    const std::string file = path("euro.csv");
    // A heading line, semicolons, decimal commas, a blank line and quoted values; 40 V is over
    // model 2's limit.
    writeFile(file, "\xEF\xBB\xBF"
                    "Volts;Amps\r\n12,5;1,0\r\n\r\n40;1\r\n\"3,25\";\"0,5\"\r\n");
    const std::vector<StepTexts> mine = {{"1.00", "0.10", "mine"}};
    setSteps(mine);
    ed().unsavedChanges = 0;

    prompts.files = {file};
    // false answers the preview with Cancel; the preview is still recorded with how the file was
    // read.
    prompts.imports = {false};
    main()->Import1->trigger();
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{kCsvDialog, "preview:" + file}));
    ASSERT_EQ(prompts.previews.size(), 1u);
    const CsvPreview& p = prompts.previews[0];
    EXPECT_EQ(p.dialect, "values separated by \";\", decimal comma");
    EXPECT_TRUE(p.headingSkipped);
    EXPECT_EQ(p.stepCount, 3u);
    EXPECT_EQ(p.illegalSteps, std::vector<int>{2});
    const std::vector<StepTexts> read = {{"12.50", "1.00", kTextIllegalImport},
                                         {"0.00", "1.00", kTextVoltsExceeded},
                                         {"3.25", "0.50", ""}};
    EXPECT_EQ(p.rows, read);
    EXPECT_EQ(steps(), mine) << "Cancel: the table stays";
    EXPECT_EQ(ed().unsavedChanges, 0);

    prompts.files = {file};
    // With no answer left queued the preview goes on to Import, replacing the table with the rows
    // it showed and setting the flag.
    main()->Import1->trigger();
    EXPECT_EQ(steps(), read);
    EXPECT_EQ(ed().unsavedChanges, 1);

    // A file of no recognised form is refused before any preview.
    const std::string tabs = path("tabs.csv");
    // A tab between values is not a recognised form, so the refusal comes before any preview and
    // the table keeps the imported rows.
    writeFile(tabs, "12,5\t1,0\r\n");
    prompts.clear();
    prompts.files = {tabs};
    main()->Import1->trigger();
    EXPECT_EQ(prompts.shown,
              (std::vector<std::string>{kCsvDialog, "error:Cannot import file " + tabs +
                                                        "\rThe file is not in a recognised form: "
                                                        "its values are separated by tabs."}));
    EXPECT_EQ(steps(), read);
}

TEST_F(EditorFiles, ImportFailuresLeaveTheTable) {
    setSteps({{"1.00", "0.10", "keep"}});
    ed().unsavedChanges = 0;
    // Cancelled.
    main()->Import1->trigger();
    EXPECT_EQ(prompts.shown, std::vector<std::string>{kCsvDialog});
    // A file that cannot be opened.
    prompts.clear();
    const std::string missing = path("missing.csv");
    prompts.files = {missing};
    main()->Import1->trigger();
    // A missing file is reported through the exception prompt, not the error prompt.
    EXPECT_EQ(prompts.shown,
              (std::vector<std::string>{kCsvDialog, "exception:Cannot open file " + missing}));
    // An empty file.
    prompts.clear();
    const std::string empty = path("empty.csv");
    writeFile(empty, "");
    prompts.files = {empty};
    main()->Import1->trigger();
    ASSERT_EQ(prompts.shown.size(), 2u);
    // An empty file is refused with a message starting with its name and a CR; the table and the
    // flag stay.
    EXPECT_EQ(prompts.shown[1].rfind("error:Cannot import file " + empty + "\r", 0), 0u);
    EXPECT_EQ(steps(), (std::vector<StepTexts>{{"1.00", "0.10", "keep"}}));
    EXPECT_EQ(ed().unsavedChanges, 0);
}

// ---------------------------------------------------------------- close query

TEST_F(EditorFiles, CloseQueryKeepsTheProgramWhenTheSaveFailedToWrite) {
    main()->show();
    ed().unsavedChanges = 1;
    prompts.answers = {Prompts::Answer::Yes};
    // Yes at the close prompt leads to a save into folders that do not exist.
    prompts.files = {path("no/such/folder/x.seq")};
    // close() returning false means the close query kept the window; it stays visible and the flag
    // stays 1.
    EXPECT_FALSE(main()->close());
    EXPECT_EQ(prompts.shown[0], "confirm:Unsaved sequence data\r Do you want to save ?");
    EXPECT_TRUE(main()->isVisible());
    EXPECT_EQ(ed().unsavedChanges, 1);

    // Yes, then a cancelled dialog: the program ends.
    prompts.answers = {Prompts::Answer::Yes};
    // With no name queued the save dialog is cancelled, and the close goes ahead.
    EXPECT_TRUE(main()->close());
}

TEST_F(EditorFiles, CloseQuerySavesOnYes) {
    main()->show();
    // The comment cell is set so the file written at close can be told from the default table.
    table().setCell(CommentColumn, 1, "kept");
    ed().unsavedChanges = 1;
    prompts.answers = {Prompts::Answer::Yes};
    prompts.files = {path("at-close.seq")};
    EXPECT_TRUE(main()->close());
    EXPECT_EQ(readFile(path("at-close.seq")), "1\r\n1,0.00,0.01,kept\r\n*");
}

} // namespace
