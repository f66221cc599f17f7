// The start-up contender: a plain Qt window of the editor's size with a menu bar and a label,
// shown as soon as the event loop runs. bench/startup.sh times it beside the editor.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Trivial window"));
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.setCentralWidget(new QLabel(QStringLiteral("Trivial window")));
    window.resize(1400, 900);
    window.show();
    return app.exec();
}
