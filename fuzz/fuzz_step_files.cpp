// Feeds arbitrary bytes to every reader of the product-choice step files. They arrive with
// definition updates and carry no checksum, so each input is the file every index entry names.
#include "foundation/utils/KROUtilsPaths.h"
#include "product/NewSelectStepFiles.h"

#include "FuzzFile.h"

#include <QDir>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// The user folders point into this process's scratch folder, where the readers look for the
// step file the index names.
QString stepFile()
{
    static const QString path = [] {
        const QString home = lumora::fuzz::scratchPath("-home");
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            setenv(variable, (home + QLatin1Char('/') + QLatin1String(variable)).toUtf8().constData(), 1);
        const QString folder = lumora::KROUtilsPaths::xmlRootFolderPath() + s("/step");
        QDir().mkpath(folder);
        return folder + s("/fuzz.xml");
    }();
    return path;
}

QVariantMap bookIndex()
{
    const QString relative = s("/step/fuzz.xml");
    const QVariantMap sized{{s("BookType"), s("HC")}, {s("Size"), s("A4")}, {s("FilePath"), relative}};
    return {{s("BookTypeFilePathKey"), QVariantList{relative}},
            {s("TemplateFilePathKey"), QVariantList{relative}},
            {s("SizeFilePathKey"), QVariantList{sized}},
            {s("FinishFilePathKey"), QVariantList{sized}},
            {s("PageFilePathKey"), QVariantList{sized}},
            {s("ProductFilePathKey"), QVariantList{sized}}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using lumora::NewSelectStepFiles;
    static const QVariantMap index = bookIndex();
    QFile file(stepFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    int alerts = 0;
    const NewSelectStepFiles::Alert alert = [&alerts](const char*, const QString&) { ++alerts; };
    NewSelectStepFiles::readBookTypeFile(index, alert);
    NewSelectStepFiles::readSizeFile(index, s("HC"), QString(), alert);
    NewSelectStepFiles::readSizeFile(index, s("HC"), s("ALL"), alert);
    NewSelectStepFiles::readFinishFile(index, s("HC"), alert);
    NewSelectStepFiles::readPageFile(index, s("HC"), s("A4"), alert);
    NewSelectStepFiles::readProductPicture(index, s("HC"), s("A4"), s("GL"), s("bookpage_bg"), alert);
    NewSelectStepFiles::readTemplateFile(index, alert);
    return 0;
}
