#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace lumora {

// With LUMORA_UI_MAP naming a file, the shown windows' controls (class, name, text, screen
// rectangle, menu items, list rows, thumbnail cells) are written to it as JSON a few times a
// second, so an outside driver can find where to click with real input events. Nothing runs
// without the variable.
class KROUiMap : public QObject {
    Q_OBJECT
public:
    static void startFromEnvironment();
    QByteArray snapshot() const;

private:
    explicit KROUiMap(const QString& path);
    void write();

    QString path_;
    QTimer timer_;
};

} // namespace lumora
