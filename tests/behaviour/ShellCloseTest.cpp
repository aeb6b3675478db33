// The close of the main window: config.INI written, or, when it cannot be, said.
#include "BehaviourFixture.h"
#include "behaviour/Config.h"
#include "behaviour/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace kadenzo;
using namespace kadenzo::test;

namespace {

class ShellClose : public BehaviourFixture {
protected:
    // The body runs after `shell` is built, so the context `c` gets its pointer to the shell
    // before any test calls it.
    ShellClose() { c.shell = &shell; }
    // `c` belongs to the base fixture, which is built first, so it already exists here.
    Shell shell{c};
    QTemporaryDir dir;
};

TEST_F(ShellClose, WritesConfigIniOrSaysItCannot) {
    struct Case {
        const char* what;
        std::function<std::string(const QTemporaryDir&)> aim; // the config path
        bool written;
    };
    const Case cases[] = {
        {"a writable folder",
         [](const QTemporaryDir& d) { return d.filePath("config.INI").toStdString(); }, true},
        {"its folder deleted since the start",
         [](const QTemporaryDir& d) { return d.filePath("gone/config.INI").toStdString(); }, false},
        {"a folder in its place",
         [](const QTemporaryDir& d) {
             // A folder now holds the file's name, so the file cannot be opened for writing.
             QDir(d.path()).mkdir(QStringLiteral("dir.INI"));
             return d.filePath("dir.INI").toStdString();
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Cleared each pass so that one case's error prompt is not counted in the next.
        prompts.shown.clear();
        c.st.configPath = k.aim(dir);
        // These three values give the expected text: model 2, typed 3 and line end 0 are written
        // as "2,3,0".
        c.st.selectedModel = 2;
        c.st.lineEndMode = 0;
        commsView.typedText = "3";
        shell.shutDown();
        if (k.written) {
            QFile f(QString::fromStdString(c.st.configPath));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll().toStdString(), "2,3,0");
            EXPECT_TRUE(prompts.shown.empty());
        } else {
            // A failed write shows exactly one error prompt naming the path it could not write.
            EXPECT_EQ(prompts.shown,
                      (std::vector<std::string>{"error:" + std::string(kConfigNotSaved) +
                                                c.st.configPath + kConfigNotSavedTail}));
        }
    }
}

} // namespace
