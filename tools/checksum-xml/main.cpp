// Writes the valid checksum into checksummed XML files, in place and atomically.
//   checksum-xml [--placeholder TEXT] FILE...          sign each file
//   checksum-xml --check [--placeholder TEXT] FILE...  verify each file; non-zero when one fails
// A file must already hold a 64-character checksum value (the placeholder or an old checksum)
// after its first "checksum". The placeholder is the built-in one that the issuers of the
// definition files use; this user's settings never change it, only --placeholder does.
#include "foundation/codec/KROSha256.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: checksum-xml [--check] [--placeholder TEXT] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool checkOnly = false;
    bool placeholderGiven = false;
    std::string placeholder = lumora::KROSha256::kBuiltInChecksumPlaceholder;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!files.isEmpty() || !a.startsWith(QLatin1String("--"))) {
            files.append(a);
        } else if (a == QLatin1String("--check")) {
            checkOnly = true;
        } else if (a == QLatin1String("--placeholder") || a.startsWith(QLatin1String("--placeholder="))) {
            if (a == QLatin1String("--placeholder") && i + 1 >= arguments.size())
                return usage();
            placeholder = (a == QLatin1String("--placeholder") ? arguments[++i] : a.mid(14)).toStdString();
            placeholderGiven = true;
        } else if (a == QLatin1String("--")) {
            files = arguments.mid(i + 1);
            break;
        } else {
            return usage();
        }
    }
    if (files.isEmpty())
        return usage();
    if (!lumora::KROSha256::isValidPlaceholder(placeholder)) {
        std::fprintf(stderr, "checksum-xml: the placeholder must be 64 printable ASCII characters without "
                             "a double quote\n");
        return 2;
    }
    if (placeholderGiven)
        std::printf("checksum-xml: using the placeholder given by --placeholder: %s\n", placeholder.c_str());
    else
        std::printf("checksum-xml: using the built-in placeholder\n");
    std::fflush(stdout);

    int failures = 0;
    for (const QString& path : files) {
        const QByteArray name = path.toLocal8Bit();
        if (checkOnly) {
            if (!lumora::KROSha256::checkXmlSHA256Using(path, placeholder)) {
                std::fprintf(stderr, "%s: checksum does not verify\n", name.constData());
                ++failures;
            }
        } else if (!lumora::KROSha256::writeXmlSHA256Using(path, placeholder)) {
            std::fprintf(stderr,
                         "%s: not signed (unreadable, unwritable, or no 64-character value after "
                         "\"checksum\")\n",
                         name.constData());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
