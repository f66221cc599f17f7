/*
 * Builds the list of fonts for a font box, leaving out faces whose name starts with a dot and
 * those a service excludes. start sends the service query to the thread pool; the list is then
 * built once, by the reply, by the time-out or by the first call that needs the entries, whichever
 * comes first. Query is the state shared with the worker, while building happens on the main
 * thread. Point sizes are fitted later, one face at a time, and kept in the entry.
 */
#include "propertybar/text/LORFontList.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"
#include "platform/text/Font.h"
#include "services/KROConfigurationData.h"
#include "services/KROServiceQuery.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <utility>

namespace lumora {

namespace {

constexpr int kCategoryFontCombobox = 5;
constexpr long kKeyInvalid = 0;
constexpr double kFirstPointSize = 12;
constexpr double kSmallestPointSize = 1;

void writeMarker(const QString* examined)
{
    // A null pointer clears the marker, a name says which face is about to be opened.
    // Synchronizing at once stores it before the face is touched, so it outlasts a run that ends
    // there.
    UserDefaults& defaults = UserDefaults::standard();
    QVariantMap marker{{QStringLiteral("Invalid"), examined != nullptr}};
    if (examined)
        marker.insert(QStringLiteral("ErrorFontName"), *examined);
    defaults.setObject(QStringLiteral("FontCombobox"), marker);
    defaults.synchronize();
}

std::pair<double, double> faceMetrics(const LORFontList::Entry& entry, double pointSize)
{
    const text::Font font = text::Font::createWithName(entry.fontName, pointSize);
    return {font.ascent(), font.descent()};
}

// Held while the query goes to the pool and taken again before it runs: the pool's own lock is
// not seen by ThreadSanitizer, this one orders what the caller did before (the query's state,
// the work itself).
std::mutex& poolHandOver()
{
    static std::mutex mutex;
    return mutex;
}

// The builds held back, main thread only.
struct HeldBuilds {
    bool held = false;
    std::vector<std::function<void()>> waiting;
};

HeldBuilds& heldBuilds()
{
    static HeldBuilds builds;
    return builds;
}

} // namespace

struct LORFontList::Query {
    // Guards done and names. The worker and the list each hold the Query through a shared pointer,
    // so the worker can still finish when the list is gone.
    std::mutex mutex;
    std::condition_variable arrived;
    bool done = false;
    QStringList names;
};

LORFontList::LORFontList(FaceSource faces, ExclusionSource exclusions, std::chrono::milliseconds timeout,
                         QString japaneseFontName)
    : faces_(std::move(faces)), exclusions_(std::move(exclusions)), timeout_(timeout),
      japaneseFontName_(std::move(japaneseFontName)), metrics_(faceMetrics), alive_(std::make_shared<bool>(true))
{
}

LORFontList::~LORFontList() = default;

std::shared_ptr<LORFontList> LORFontList::installed()
{
    static std::shared_ptr<LORFontList> list;
    if (!list) {
        const QString url = ngFontsUrl();
        const QString japanese = KROUtilsFiles::fontNameForString(QStringLiteral("あいうえお"));
        list = std::make_shared<LORFontList>(
            installedFaces, [url] { return getNgFontsArray(url); }, std::chrono::milliseconds(5000),
            japanese.isEmpty() ? QString() : text::Font::createWithName(japanese, 12).name());
        list->start();
    }
    return list;
}

void LORFontList::start()
{
    if (query_)
        return;
    query_ = std::make_shared<Query>();
    started_ = std::chrono::steady_clock::now();
    // Expires when the list and its alive_ are destroyed, so a build queued earlier does not touch
    // the deleted object.
    std::weak_ptr<bool> alive = alive_;
    const auto buildLater = [this, alive] {
        const auto buildNow = [this, alive] {
            // Reply and time-out both come here; built_ makes the second one do nothing.
            if (!alive.expired() && !built_)
                build();
        };
        if (heldBuilds().held)
            heldBuilds().waiting.push_back(buildNow);
        else
            buildNow();
    };
    // The reply (or its failure) builds the list on the main thread; so does the time-out. The
    // application waits for the pool's work when it ends, so no query outlives it.
    {
        std::lock_guard handOver(poolHandOver());
        // The worker uses its own copies of the query pointer and the source; buildLater holds
        // this, but is queued to the application instead of being run here.
        QThreadPool::globalInstance()->start([query = query_, source = exclusions_, buildLater] {
            { std::lock_guard ordered(poolHandOver()); }
            QStringList names = source ? source() : QStringList();
            {
                std::lock_guard lock(query->mutex);
                query->names = std::move(names);
                query->done = true;
            }
            query->arrived.notify_all();
            if (QCoreApplication* app = QCoreApplication::instance())
                runQueued(app, buildLater);
        });
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(timeout_, app, buildLater);
}

void LORFontList::holdQueuedBuilds(bool hold)
{
    HeldBuilds& builds = heldBuilds();
    builds.held = hold;
    if (hold)
        return;
    // The waiting builds are moved out first, so the loop runs over its own vector even if a build
    // adds to the shared one.
    for (const std::function<void()>& build : std::exchange(builds.waiting, {}))
        build();
}

const std::vector<LORFontList::Entry>& LORFontList::entries()
{
    // May block until the reply arrives or the rest of the time-out has passed.
    if (!built_)
        build();
    return entries_;
}

int LORFontList::indexOfFontName(const QString& fontName)
{
    const std::vector<Entry>& list = entries();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].fontName == fontName)
            return int(i);
    return -1;
}

void LORFontList::build()
{
    if (built_)
        return;
    // Set before the work, so that a call to entries from builtHandler_ does not start a second
    // build.
    built_ = true;
    ++buildCount_;
    QStringList excluded;
    if (query_) {
        std::unique_lock lock(query_->mutex);
        // The deadline counts from start: with 5000 ms, a call 3000 ms after it waits about 2000
        // ms at most. Without a reply by then nothing is excluded, and a later reply no longer
        // changes the list.
        query_->arrived.wait_until(lock, started_ + timeout_, [this] { return query_->done; });
        if (query_->done)
            excluded = query_->names;
    }
    plainMode_ = KROConfigurationData::sharedInstance().configurationBoolData(kCategoryFontCombobox, kKeyInvalid);
    // No face is opened while listing: the marker of an earlier run is cleared here.
    if (plainMode_)
        writeMarker(nullptr);
    initialIndex_ = 0;
    // Counts the faces kept, so it equals the index in entries_. From .A, B, C with C as the
    // Japanese font, C gets index 1; if that font is left out, initialIndex_ stays 0.
    int b = 0;
    for (const Face& face : faces_ ? faces_() : std::vector<Face>()) {
        if (face.fontName.startsWith(QLatin1Char('.')))
            continue;
        if (face.displayName.isEmpty() || excluded.contains(face.displayName))
            continue;
        if (!japaneseFontName_.isEmpty() && face.fontName == japaneseFontName_)
            initialIndex_ = b;
        // Size 0 means not yet measured; fittedPointSize fills it in.
        entries_.push_back({face.fontName, face.displayName, face.family, face.style, 0});
        ++b;
    }
    if (builtHandler_)
        builtHandler_();
}

double LORFontList::fittedPointSize(int index, double limitHeight)
{
    if (index < 0 || size_t(index) >= entries().size())
        return kFirstPointSize;
    Entry& entry = entries_[size_t(index)];
    if (entry.pointSize > 0)
        return entry.pointSize;
    writeMarker(&entry.displayName);
    double size = kFirstPointSize;
    // Goes down from 12 pt in steps of 1 until twice the larger of ascent and descent fits. With a
    // limit of 24, an ascent of 13 at 12 pt needs 26 and fails; 11.9 at 11 pt needs 23.8, so the
    // result is 11.
    for (;;) {
        const auto [ascent, descent] = metrics_(entry, size);
        // A row that leaves no height would never let the reduction end: it stops at 1 pt.
        if (2 * std::max(ascent, descent) <= limitHeight || size <= kSmallestPointSize)
            break;
        size -= 1;
    }
    writeMarker(nullptr);
    entry.pointSize = size;
    return size;
}

// --- the service's exclusions ---

QStringList LORFontList::ngFontsFromReply(const QByteArray& body)
{
    // Reads the item texts under the first check element of an ngfonts root. An empty, unreadable
    // or differently built reply gives an empty list, which excludes nothing.
    if (body.isEmpty())
        return {};
    std::unique_ptr<XmlDocument> document = XmlDocument::fromData(body);
    if (!document)
        return {};
    const XmlNode root = document->rootElement();
    if (root.isNull() || root.name() != u"ngfonts")
        return {};
    const std::vector<XmlNode> checks = root.elementsForName(QStringLiteral("check"));
    if (checks.empty())
        return {};
    QStringList names;
    for (const XmlNode& item : checks.front().elementsForName(QStringLiteral("item")))
        names << item.stringValue();
    return names;
}

QString LORFontList::ngFontsUrl()
{
    const AppServices* services = AppServices::instance();
    if (!services)
        return {};
    const QString version = services->versionString();
    return KROServiceQuery::queryUrl(KROServiceQuery::serviceBaseUrl(services->systemSettingKRODic()),
                                     QStringLiteral("NGFONTS"), {}, version);
}

QStringList LORFontList::getNgFontsArray(const QString& url)
{
    // ngFontsUrl gives an empty URL when there are no services; no request is sent then.
    if (url.isEmpty())
        return {};
    const std::optional<QByteArray> reply = KROServiceQuery::send(url);
    return reply ? ngFontsFromReply(*reply) : QStringList();
}

std::vector<LORFontList::Face> LORFontList::installedFaces()
{
    // The text layer reads the installed faces once per process; so does this list of them.
    static const std::vector<Face> faces = [] {
        std::vector<Face> list;
        // The member name serves as font name and display name alike, so the exclusions are
        // compared with it.
        for (const QString& family : text::Font::availableFamilies())
            for (const text::FontMember& member : text::Font::familyMembers(family))
                list.push_back({member.name, member.name, family, member.style});
        return list;
    }();
    return faces;
}

} // namespace lumora
