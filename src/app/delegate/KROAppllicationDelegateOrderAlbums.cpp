// The books of an order beside the open book: the order albums the order windows add and drop
// through "orderAdd" and "orderDelete", and the definition parameters resolved per book.
#include "app/delegate/KROAppllicationDelegate.h"
#include "model/album/KROAlbumObject.h"
#include "platform/Strings.h"

#include <QFileInfo>

namespace lumora {

namespace {

// Keeps the further books of an order in orderAlbums_, next to the open book, and answers
// questions about any of them by number. Number 0 is the open book and number n is orderAlbums_[n
// - 1]. Requests arrive as notifications: an add goes through the file panel and a duplicate check
// to the loader, a delete drops the entry. Each loaded book carries its own copy of its
// definitions, which the parameter lookup reads later, because the user defaults describe the open
// book.
QString albumText(const char* key) { return localizedString(QLatin1String(key)); }

// One spelling of a file's path, so the same book chosen twice is recognised.
QString samePathKey(const QString& path)
{
    // canonicalFilePath resolves links and ".." but is empty for a file that does not exist; the
    // absolute path then serves as the key.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

// The returned book stays owned by this object, so the pointer must not outlive a delete or a
// replacement. Null comes back for a number out of range, and for 0 when no book is open.
const KROAlbumObject* KROAppllicationDelegate::orderAlubum(qint64 n) const
{
    if (n == 0)
        return album_.get();
    if (n < 1 || n > qint64(orderAlbums_.size()))
        return nullptr;
    return orderAlbums_[size_t(n - 1)].get();
}

// The open book is counted in, so with two order books the result is 3 and the valid numbers are 0
// to 2.
qint64 KROAppllicationDelegate::orderAlubumCnt() const { return 1 + qint64(orderAlbums_.size()); }

bool KROAppllicationDelegate::loadOrderAlbumObject(const QString& path, qint64 index)
{
    if (path.isEmpty() || index < 1)
        return false;
    // Loading writes the loaded book's definitions into the user defaults; the open book's are
    // put back afterwards, so only the order album carries the other book's.
    const QVariantMap openBook = bookDefinitionSnapshot(true);
    qint64 saveMode = 1;
    std::unique_ptr<KROAlbumObject> loaded = KROAlbumObject::loadProjectFromOrder(path, &saveMode);
    // Must be taken before the open book's definitions go back, or the new book would carry the
    // wrong ones.
    const QVariantMap loadedDefinitions = bookDefinitionSnapshot(true);
    // Done before the result is checked, so a failed load also leaves the open book's definitions
    // in place.
    loadBookInfo(openBook);
    if (!loaded)
        return false;
    loaded->setUserDefDict(loadedDefinitions);
    // A number in use replaces that book; any higher one appends. With two order books, 2 replaces
    // the second, while 3 or 7 both add a third.
    if (index <= qint64(orderAlbums_.size()))
        orderAlbums_[size_t(index - 1)] = std::move(loaded);
    else
        orderAlbums_.push_back(std::move(loaded));
    return true;
}

void KROAppllicationDelegate::addOderAlbumObj(qint64 n)
{
    const QString path = openPanel(0, QString());
    bool loaded = false;
    if (!path.isEmpty()) {
        const QString chosen = samePathKey(path);
        // The chosen file is compared with the open book and with each order book, so a book
        // cannot enter the order twice.
        bool inOrder = album_ && samePathKey(album_->getAlbumFilePath()) == chosen;
        for (const auto& album : orderAlbums_)
            inOrder = inOrder || (album && samePathKey(album->getAlbumFilePath()) == chosen);
        if (inOrder) {
            showMessageAlert(albumText("STR_ORDER_CLOSE_ERR_TITLE"), albumText("STR_ORDER_INPUT_BOOKCANCEL_MSG"),
                             albumText("STR_ORDER_INPUT_ADDBOOK_SAME_MSG"));
            return;
        }
        loaded = loadOrderAlbumObject(path, n);
    }
    // Posted after a cancelled panel and a failed load as well, with false as the value.
    NotificationCenter::defaultCenter().post(QStringLiteral("orderAddComplet"), QVariant::fromValue<void*>(this),
                                             {{QStringLiteral("orderAddCompletValue"), loaded}});
}

void KROAppllicationDelegate::cancelOderAlbumObj(qint64 i)
{
    // Later books move down by one: after deleting 1, the former 2 answers to 1. Number 0 is out
    // of range here, so the open book cannot be dropped.
    if (i >= 1 && i <= qint64(orderAlbums_.size()))
        orderAlbums_.erase(orderAlbums_.begin() + (i - 1));
}

void KROAppllicationDelegate::observeOrderAlbumRequests(bool on)
{
    // Cleared even when switching on, so a repeated call does not leave two observers answering
    // one request.
    orderAlbumObservers_.clear();
    if (!on)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    orderAlbumObservers_.emplace_back(center, center.addObserver(QStringLiteral("orderAdd"), [this](const Notification& n) {
        addOderAlbumObj(n.userInfo.value(QStringLiteral("orderAddValue")).toLongLong());
    }));
    orderAlbumObservers_.emplace_back(center, center.addObserver(QStringLiteral("orderDelete"), [this](const Notification& n) {
        cancelOderAlbumObj(n.userInfo.value(QStringLiteral("orderDeleteValue")).toLongLong());
    }));
}

std::optional<QString> KROAppllicationDelegate::getStrFromOrderParamElement(const QString& param, qint64 index) const
{
    // A named value of that book: its attributes first, the named system values otherwise.
    const auto namedValue = [this, index](const QString& name) -> std::optional<QString> {
        static const QList<QPair<QString, QString>> attributeKeys = {
            {QStringLiteral("booktype"), QStringLiteral("BookTypeKey")},
            {QStringLiteral("size"), QStringLiteral("SizeKey")},
            {QStringLiteral("page"), QStringLiteral("PageKey")},
            {QStringLiteral("finish"), QStringLiteral("FinishKey")},
            {QStringLiteral("colorspace"), QStringLiteral("ColorSpaceKey")},
            {QStringLiteral("cover_finish"), QStringLiteral("CoverFinishKey")},
        };
        for (const auto& [valueName, key] : attributeKeys) {
            if (valueName != name)
                continue;
            const KROAlbumObject* album = orderAlubum(index);
            if (!album)
                return std::nullopt;
            const QVariantMap definitions = album->userDefDict();
            const QVariantMap attributes = definitions.value(QStringLiteral("BookAttributes")).toMap();
            // The book's attributes win over an entry of the same key at the top level of its
            // definitions.
            const QVariant value = attributes.contains(key) ? attributes.value(key) : definitions.value(key);
            if (!value.isValid())
                return std::nullopt;
            return value.toString();
        }
        // The index is not passed on, so a system value is the same for each book. An empty string
        // counts as a value; only a null one means not found.
        const QString value = getSystemValue(name);
        if (value.isNull())
            return std::nullopt;
        return value;
    };
    // "%size" gives the value itself, a text without "%" or "#" in front comes back unchanged, and
    // "#" starts a reference that may hold one named value.
    if (param.startsWith(QLatin1Char('%')))
        return namedValue(param.mid(1));
    if (!param.startsWith(QLatin1Char('#')))
        return param;
    QString reference = param;
    const qsizetype open = param.indexOf(QLatin1String("[%"));
    if (open >= 0) {
        const qsizetype close = param.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            return std::nullopt;
        const std::optional<QString> inner = namedValue(param.mid(open + 2, close - open - 2));
        if (!inner)
            return std::nullopt;
        // For "#table[%size]" and the value A4, open is 6 and close is 12; the name is the four
        // characters from 8, and the result is #table["A4"]. A missing "]" or an unknown name
        // gives no value at all.
        reference = param.left(open + 1) + QLatin1Char('"') + *inner + QLatin1Char('"') + param.mid(close);
    }
    return stringFromCharset(reference);
}

} // namespace lumora
