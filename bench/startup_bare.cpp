// The yardstick of startup_bench: a Qt program that only shows an empty main window; with
// --label, a main window showing one line of text (what drawing any text costs: the font
// configuration and a font).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        window.setCentralWidget(new QLabel(QStringLiteral("Kadenzo")));
    window.show();
    return app.exec();
}
