#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace lumora {

namespace {

constexpr int kMaxDepth = 256;
constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

class Reader {
public:
    explicit Reader(const QByteArray& data) : xml_(data) {}

    std::optional<QVariant> run(QString* error)
    {
        std::optional<QVariant> result;
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml_.name() == QLatin1String("plist")) {
                    result = readPlistBody();
                } else {
                    result = readValue(0); // a bare value without the plist wrapper
                }
                break;
            }
        }
        if (result) {
            while (!xml_.atEnd()) { // trailing content must still be well-formed
                const auto token = xml_.readNext();
                if (token == QXmlStreamReader::StartElement)
                    fail(QStringLiteral("more than one root value"));
            }
        }
        if (xml_.hasError() && failure_.isEmpty())
            failure_ = xml_.errorString();
        if (!failure_.isEmpty() || !result) {
            if (error)
                *error = failure_.isEmpty() ? QStringLiteral("no property list") : failure_;
            return std::nullopt;
        }
        return result;
    }

private:
    void fail(const QString& why)
    {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("line %1: %2").arg(xml_.lineNumber()).arg(why);
        xml_.raiseError(why);
    }

    bool nextElement()
    {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::Characters && !xml_.isWhitespace()) {
                fail(QStringLiteral("unexpected text"));
                return false;
            }
        }
        return false;
    }

    std::optional<QVariant> readPlistBody()
    {
        if (!nextElement()) {
            if (!xml_.hasError())
                return QVariant(); // an empty <plist/>
            return std::nullopt;
        }
        auto value = readValue(0);
        if (value && nextElement())
            fail(QStringLiteral("more than one value in plist"));
        if (xml_.hasError())
            return std::nullopt;
        return value;
    }

    std::optional<QString> readText()
    {
        const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError())
            return std::nullopt;
        return text;
    }

    std::optional<QVariant> readValue(int depth)
    {
        if (depth > kMaxDepth) {
            fail(QStringLiteral("nesting too deep"));
            return std::nullopt;
        }
        const QString name = xml_.name().toString();
        if (name == QLatin1String("dict")) {
            QVariantMap map;
            while (nextElement()) {
                if (xml_.name() != QLatin1String("key")) {
                    fail(QStringLiteral("dict entry without key"));
                    return std::nullopt;
                }
                auto key = readText();
                if (!key)
                    return std::nullopt;
                if (!nextElement()) {
                    fail(QStringLiteral("key without value"));
                    return std::nullopt;
                }
                auto value = readValue(depth + 1);
                if (!value)
                    return std::nullopt;
                map.insert(*key, *value);
            }
            if (xml_.hasError())
                return std::nullopt;
            return QVariant(map);
        }
        if (name == QLatin1String("array")) {
            QVariantList list;
            while (nextElement()) {
                auto value = readValue(depth + 1);
                if (!value)
                    return std::nullopt;
                list.append(*value);
            }
            if (xml_.hasError())
                return std::nullopt;
            return QVariant(list);
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            if (!readText())
                return std::nullopt;
            return QVariant(value);
        }
        auto text = readText();
        if (!text)
            return std::nullopt;
        if (name == QLatin1String("string"))
            return QVariant(*text);
        if (name == QLatin1String("integer")) {
            bool ok = false;
            const qlonglong v = text->trimmed().toLongLong(&ok);
            if (!ok) {
                fail(QStringLiteral("bad integer"));
                return std::nullopt;
            }
            return QVariant(v);
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const QString t = text->trimmed();
            double v = t.toDouble(&ok);
            if (!ok) {
                if (t == QLatin1String("nan"))
                    v = qQNaN(), ok = true;
                else if (t == QLatin1String("+infinity") || t == QLatin1String("inf"))
                    v = qInf(), ok = true;
                else if (t == QLatin1String("-infinity") || t == QLatin1String("-inf"))
                    v = -qInf(), ok = true;
            }
            if (!ok) {
                fail(QStringLiteral("bad real"));
                return std::nullopt;
            }
            return QVariant(v);
        }
        if (name == QLatin1String("date")) {
            QDateTime date = QDateTime::fromString(text->trimmed(), Qt::ISODate);
            if (!date.isValid()) {
                fail(QStringLiteral("bad date"));
                return std::nullopt;
            }
            return QVariant(date.toUTC());
        }
        if (name == QLatin1String("data")) {
            QByteArray compact;
            for (const QChar c : *text)
                if (!c.isSpace())
                    compact.append(char(c.toLatin1()));
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                fail(QStringLiteral("bad data"));
                return std::nullopt;
            }
            return QVariant(*decoded);
        }
        fail(QStringLiteral("unknown element %1").arg(name));
        return std::nullopt;
    }

    QXmlStreamReader xml_;
    QString failure_;
};

bool writeValue(QXmlStreamWriter& xml, const QVariant& value, QString* error, int depth)
{
    if (depth > kMaxDepth) {
        if (error)
            *error = QStringLiteral("nesting too deep");
        return false;
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            if (!writeValue(xml, it.value(), error, depth + 1))
                return false;
        }
        xml.writeEndElement();
        return true;
    }
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            map.insert(it.key(), it.value());
        return writeValue(xml, map, error, depth);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant& item : value.toList())
            if (!writeValue(xml, item, error, depth + 1))
                return false;
        xml.writeEndElement();
        return true;
    }
    case QMetaType::QString:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        return true;
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return true;
    case QMetaType::ULongLong:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toULongLong()));
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        QString text;
        if (qIsNaN(v))
            text = QStringLiteral("nan");
        else if (qIsInf(v))
            text = v > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
        else
            text = QString::number(v, 'g', 17);
        xml.writeTextElement(QStringLiteral("real"), text);
        return true;
    }
    case QMetaType::QDateTime:
        xml.writeTextElement(QStringLiteral("date"),
                             value.toDateTime().toUTC().toString(Qt::ISODate));
        return true;
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return true;
    default:
        if (error)
            *error = QStringLiteral("value of type %1 cannot be stored in a property list")
                         .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "invalid"));
        return false;
    }
}

} // namespace

std::optional<QVariant> PropertyList::fromData(const QByteArray& data, QString* error)
{
    return Reader(data).run(error);
}

std::optional<QVariant> PropertyList::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("file too large");
        return std::nullopt;
    }
    return fromData(file.readAll(), error);
}

std::optional<QByteArray> PropertyList::toData(const QVariant& root, QString* error)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    if (!writeValue(xml, root, error, 0))
        return std::nullopt;
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool PropertyList::write(const QString& path, const QVariant& root, QString* error)
{
    auto data = toData(root, error);
    if (!data)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace lumora
