/*
 * Tests how readConfig and writeConfig handle config.INI, each test getting its own empty folder
 * as APPDATA. The fixture makes that folder, points APPDATA at it and presets the model and port
 * as start-up does; the destructor unsets APPDATA and deletes the folder. The tests cover parsing
 * the three comma-separated fields, the silent first run, a config.INI that exists but cannot be
 * read, a data folder that cannot be made, a path too long to use, and the text written at close.
 */
#include "behaviour/Config.h"
#include "FakePrompts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace kadenzo;
namespace fs = std::filesystem;

namespace {

class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() {
        // The process id keeps separate test processes apart, and the counter keeps successive
        // fixtures in one process apart, so no test sees a file left by another.
        root = fs::temp_directory_path() /
               ("kadenzo-config-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root);
        // The last argument 1 overwrites any APPDATA already set, so readConfig looks under this
        // test's folder.
        setenv("APPDATA", root.c_str(), 1);
        st.selectedModel = 1; // as the start-up sets them before the read
        st.comPort = 0;
    }
    ~ConfigTest() override {
        unsetenv("APPDATA");
        // The error_code overload of remove_all is used so a failed cleanup cannot throw from the
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // This is where the tests expect readConfig to look and to write.
    fs::path file() const { return root / "Kadenzo" / "config.INI"; }
    void write(const std::string& bytes) {
        fs::create_directories(root / "Kadenzo");
        // Binary mode writes the bytes as given, so a case such as "\r\n" reaches readConfig
        // unchanged.
        std::ofstream(file(), std::ios::binary) << bytes;
    }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static inline int counter = 0;
    fs::path root;
    MainState st;
    test::FakePrompts prompts;
};

// Holds the file's bytes and the model, port and line-end values expected after readConfig.
struct ReadCase {
    const char* bytes;
    int model, port, lineEnd;
};

TEST_F(ConfigTest, ReadsTheThreeFieldsAndStopsAtTheFirstBadOne) {
    // Reading stops at the first field that is no number, and later fields keep their defaults.
    // "2,x,1" keeps model 2 and leaves port and line end at 0. "x,5,1" keeps the preset model 1. A
    // fourth field is ignored, model 7 is not range-checked, and an oversized port reads as
    // 2147483647.
    const ReadCase cases[] = {
        {"1,0,1", 1, 0, 1},
        {"2,4,0", 2, 4, 0},
        {"2 , 7 , 0\r\n", 2, 7, 0},
        {" \t2\n,\n7 ,0 trailing", 2, 7, 0},
        {"3", 3, 0, 0},
        {"", 1, 0, 0},
        {"2,x,1", 2, 0, 0},
        {"2;5;1", 2, 0, 0},
        {"x,5,1", 1, 0, 0},
        {"1,12,1,9", 1, 12, 1},
        {"7,1,1", 7, 1, 1},
        {"1,99999999999,1", 1, 2147483647, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        write(c.bytes);
        // Each case gets a fresh MainState, so an unread field shows its default (0 for port and
        // line end, as the "" case shows) rather than the previous case's value.
        MainState s;
        s.selectedModel = 1;
        // A file that opens counts as read, even when parsing stops early.
        EXPECT_TRUE(readConfig(s, prompts));
        EXPECT_EQ(s.selectedModel, c.model);
        EXPECT_EQ(s.comPort, c.port);
        EXPECT_EQ(s.lineEndMode, c.lineEnd);
    }
    EXPECT_TRUE(prompts.shown.empty()) << "a readable file gives no message";
}

// No data folder yet, or a folder without config.INI: the defaults are written without a
// word, and the caller learns that this is a first run.
TEST_F(ConfigTest, AFirstRunWritesTheDefaultsWithoutABox) {
    // Runs once with no Kadenzo folder and once with an empty one; both must count as a first run.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder without the file" : "no folder");
        fs::remove_all(root / "Kadenzo");
        if (folder)
            fs::create_directories(root / "Kadenzo");
        prompts.clear();
        bool created = false;
        // The third argument reports whether this call created the file.
        EXPECT_TRUE(readConfig(st, prompts, &created));
        EXPECT_TRUE(created);
        EXPECT_EQ(prompts.shown, std::vector<std::string>{});
        EXPECT_EQ(read(), "1,0,1");
        EXPECT_EQ(st.configPath, file().string());
        EXPECT_EQ(st.selectedModel, 1);
        EXPECT_EQ(st.comPort, 0);
        EXPECT_EQ(st.lineEndMode, 1);
    }
    // The next start reads it: no first run.
    bool created = true;
    // The loop left config.INI in place, so this call reads it and created turns false.
    EXPECT_TRUE(readConfig(st, prompts, &created));
    EXPECT_FALSE(created);
}

// A config.INI that is there but cannot be read (a directory, a dangling link) keeps the
// box, once.
TEST_F(ConfigTest, AFileThatIsThereButUnreadableBeepsAndShowsTheBox) {
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "dangling link" : "directory");
        fs::remove_all(root / "Kadenzo");
        fs::create_directories(root / "Kadenzo");
        // A link to a missing target makes the path exist while opening it fails.
        if (link)
            fs::create_symlink(root / "Kadenzo" / "gone", file());
        else
            fs::create_directories(file());
        prompts.clear();
        bool created = true;
        // Only the created flag and the prompts are checked here, not the return value.
        readConfig(st, prompts, &created);
        EXPECT_FALSE(created);
        // Exactly one beep and one error box, in that order.
        EXPECT_EQ(prompts.shown, (std::vector<std::string>{"beep", std::string("error:") +
                                                                       kConfigMissingMessage}));
    }
}

TEST_F(ConfigTest, AFolderThatCannotBeMadeGivesTheDefaults) {
    // APPDATA names a file, so the Kadenzo folder cannot be created inside it.
    std::ofstream(root / "blocker") << "x";
    setenv("APPDATA", (root / "blocker").c_str(), 1);
    // Set away from its default so the check below shows the defaults were applied even though
    // nothing could be saved.
    st.lineEndMode = 0;
    EXPECT_FALSE(readConfig(st, prompts));
    EXPECT_EQ(prompts.count("beep"), 1) << "defaults that cannot be kept are said";
    EXPECT_EQ(st.selectedModel, 1);
    EXPECT_EQ(st.lineEndMode, 1);
    EXPECT_EQ(st.comPort, 0);
}

TEST_F(ConfigTest, APathTooLongForTheBufferIsTreatedAsUnreadable) {
    // A directory name of 240 characters makes the full config path too long for readConfig's
    // buffer.
    fs::path deep = root / std::string(240, 'd');
    fs::create_directories(deep);
    setenv("APPDATA", deep.c_str(), 1);
    EXPECT_FALSE(readConfig(st, prompts));
    EXPECT_EQ(st.selectedModel, 1);
    EXPECT_EQ(st.lineEndMode, 1);
    // Nothing may be written on such a path.
    EXPECT_FALSE(fs::exists(deep / "Kadenzo" / "config.INI"));
}

TEST_F(ConfigTest, CloseWritesModelDigitPortBoxTextAndLineEndDigit) {
    struct Case {
        int model;
        const char* portBox;
        int lineEnd;
        const char* expected;
    } cases[] = {
        // clang-format off
        {1, "12", 1, "1,12,1"},
        {2, "4", 0, "2,4,0"},
        {1, "No COM Port found", 1, "1,0,1"},
        {10, "3", 1, "1,3,1"},
        {3, "007", 0, "3,007,0"},
        // Text that is no port number would shift the line-end field: written as no port.
        {1, "1,5", 1, "1,0,1"},
        {2, "abc", 0, "2,0,0"},
        {1, "", 1, "1,0,1"},
        // clang-format on
    };
    // Reading an empty file first sets st.configPath, which the writes below depend on.
    write("");
    ASSERT_TRUE(readConfig(st, prompts));
    for (const Case& c : cases) {
        st.selectedModel = c.model;
        st.lineEndMode = c.lineEnd;
        // Each write replaces the whole file, so read() compares the complete contents.
        writeConfig(st, c.portBox);
        EXPECT_EQ(read(), c.expected);
    }
}

} // namespace
