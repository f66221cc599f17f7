/*
 * Prepares the surroundings the benchmarks need, in a strict order: environment variables, folder
 * check, office, book, then a check of the book's profile. Each step builds on the folder the
 * variables point to, and the first failure prints its reason and ends the work. The outcome is
 * kept for the life of the process.
 */
#include "BenchUserFolder.h"

#include "app/delegate/KROAppllicationDelegate.h"
#include "foundation/utils/KROUtilsColor.h"
#include "model/album/KROAlbumObject.h"
#include "objects/KROImageCacheServices.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"
#include "project/bookindex/KRONewBookRecord.h"
#include "services/KROConfigurationData.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace lumora::bench {

namespace {

void complain(const QString& what)
{
    std::fprintf(stderr, "bench user folder: %s\n", qPrintable(what));
}

bool lay()
{
    const QString base = StandardFolders::runTemporaryFolder() + QStringLiteral("/bench-user");
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString path = base + QLatin1Char('/') + QLatin1String(variable);
        if (!QDir().mkpath(path)) {
            complain(QStringLiteral("cannot make ") + path);
            return false;
        }
        // Set only once the folder exists, and before the application classes below are used, so
        // that their lookups find the run's own folders.
        qputenv(variable, QFile::encodeName(path));
    }
    {
        // The delegate is made only for its folder check: the services it installs for a running
        // program (the picture cache) are taken back with it, so each case sets up its own.
        KROImageCacheServices* const pictureCache = KROImageCacheServices::instance();
        // Declared before the delegate and therefore destroyed after it, so the saved pointer is
        // put back last, on the failing return as well.
        const struct Restore {
            KROImageCacheServices* cache;
            ~Restore() { KROImageCacheServices::setInstance(cache); }
        } restore{pictureCache};
        KROAppllicationDelegate delegate;
        QString alert;
        // Keeps the alert's text instead of showing it, so a failed check can print the cause.
        delegate.setAlertHandler([&alert](const QString&, const QString& message, const QString&) { alert = message; });
        if (!delegate.checkUserDataFolder()) {
            complain(QStringLiteral("the start's folder check failed: ") + alert);
            return false;
        }
    }
    KROConfigurationData& store = KROConfigurationData::sharedInstance();
    // This handler stays on the shared instance after lay() returns, which works because it
    // captures nothing.
    store.setAlertHandler([](const QString&, const QString& message, const QString&) { complain(message); });
    if (!store.makeOfficeInfoList() || store.officeInfoList().isEmpty()) {
        complain(QStringLiteral("no office in the shipped list"));
        return false;
    }
    UserDefaults::standard().setObject(QStringLiteral("office"), store.officeInfoList().front().toMap());
    UserDefaults::standard().synchronize();
    // The book object is only tested for null here and is freed when lay() returns.
    const std::unique_ptr<KROAlbumObject> book = KRONewBookRecord::CreateBook(
        {QStringLiteral("FILE-1"), QStringLiteral("HC"), QStringLiteral("A4"), QStringLiteral("P8"),
         QStringLiteral("MT"), QStringLiteral("sRGB")});
    if (!book) {
        complain(QStringLiteral("the sample product made no book"));
        return false;
    }
    // A path alone is not enough: the file must exist too, or benchmarks that decode into the
    // profile would start without it.
    if (bookProfilePath().isEmpty() || !QFile::exists(bookProfilePath())) {
        complain(QStringLiteral("the book names no profile in the user folder"));
        return false;
    }
    return true;
}

} // namespace

bool prepareUserFolder()
{
    // The static runs lay() on the first call, and simultaneous callers wait for it. A failure is
    // remembered as well: later calls return false without trying again or printing the reason
    // twice.
    static const bool ready = lay();
    return ready;
}

QString bookProfilePath() { return KROUtilsColor::bookColorSpacePath(nullptr); }

} // namespace lumora::bench
