// Writes the valid checksum into checksummed XML files, in place and atomically.
//   checksum-xml FILE...          sign each file
//   checksum-xml --check FILE...  verify each file; non-zero when one fails
// A file must already hold a 64-character checksum value (the placeholder or an old checksum)
// after its first "checksum".
#include "foundation/codec/KROSha256.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    bool checkOnly = false;
    if (!args.isEmpty() && args.first() == QStringLiteral("--check")) {
        checkOnly = true;
        args.removeFirst();
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: checksum-xml [--check] FILE...\n");
        return 2;
    }
    int failures = 0;
    for (const QString& path : args) {
        const QByteArray name = path.toLocal8Bit();
        if (checkOnly) {
            if (!lumora::KROSha256::checkXmlSHA256(path)) {
                std::fprintf(stderr, "%s: checksum does not verify\n", name.constData());
                ++failures;
            }
        } else if (!lumora::KROSha256::writeXmlSHA256(path)) {
            std::fprintf(stderr,
                         "%s: not signed (unreadable, unwritable, or no 64-character value after "
                         "\"checksum\")\n",
                         name.constData());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
