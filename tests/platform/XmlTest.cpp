/*
 * Checks XmlParser, which reports a document as a series of events, and XmlDocument, which builds
 * a tree to be queried by node or XPath. Recorder writes the events down as lines of text, so that
 * a whole run can be compared as one string. The streaming tests first parse the document in one
 * piece and then require parseStream, fed block by block, to agree with it. The malformed inputs
 * and the documents that point at secret files are shared by the tests of both readers.
 */
#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"
#include "platform/XmlParserDelegate.h"
#include "support/TempDir.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

using namespace lumora;
using lumora::testing::TempDir;

namespace {

// Records every event as one line of text.
class Recorder : public XmlParserDelegate {
public:
    // Holds one line per event, except that neighbouring texts share a line. Tests reuse a
    // Recorder only after clearing this list.
    QStringList events;
    // Stays empty unless a test sets it; an empty string matches no element, since an element name
    // cannot be empty.
    QString abortAtElement;
    // Counts the reports as well as keeping the line, so that a test can tell one report from
    // several and an abort from an error.
    int errors = 0;
    int errorLine = 0;

    void parserDidStartDocument(XmlParser&) override { events << "startDocument"; }
    void parserDidEndDocument(XmlParser&) override { events << "endDocument"; }
    void parserDidStartElement(XmlParser& parser, const QString& name, const QString& uri, const QString& qname,
                               const Attributes& attributes) override
    {
        // The attributes come in the order of the container, not of the document: the first test
        // expects title before xmlns:p although the source has them the other way round.
        QStringList attrs;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            attrs << it.key() + "=" + it.value();
        // An element without a namespace leaves its uri empty, which shows as two spaces, as in
        // "start empty  empty []". Passing all four values to one arg call keeps a percent sign
        // inside a value from being taken for a place marker.
        events << QString("start %1 %2 %3 [%4]").arg(name, uri, qname, attrs.join(','));
        // The event is written down before the abort, so the element that stops the parse is still
        // the last line.
        if (name == abortAtElement)
            parser.abortParsing();
    }
    void parserDidEndElement(XmlParser&, const QString& name, const QString&, const QString&) override
    {
        events << "end " + name;
    }
    void parserFoundCharacters(XmlParser&, const QString& s) override
    {
        // Adjacent calls for one run are joined so the test does not depend on buffering.
        if (!events.isEmpty() && events.last().startsWith("text "))
            events.last() += s;
        else
            events << "text " + s;
    }
    void parserParseErrorOccurred(XmlParser&, const XmlParseError& error) override
    {
        ++errors;
        errorLine = error.line;
    }
};

// Documents that would show "TOP-SECRET" if a DTD or external entity were loaded: one declares
// an external entity in its internal subset, one names an external DTD that defines the entity.
struct HostileFiles {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // next two write their files into this directory.
    TempDir dir;
    QString secret = dir.write("secret.txt", "TOP-SECRET");
    QString dtd = dir.write("evil.dtd", "<!ENTITY xxe \"TOP-SECRET\">");

    // Declares xxe as the secret file and uses it in the text, so a reader that loaded external
    // entities would show the file's content inside <a>.
    QByteArray internalSubset() const
    {
        return QString("<?xml version=\"1.0\"?>\n"
                       "<!DOCTYPE root [\n"
                       "  <!ENTITY xxe SYSTEM \"%1\">\n"
                       "]>\n"
                       "<root><a>&xxe;</a></root>\n")
            .arg(QUrl::fromLocalFile(secret).toString())
            .toUtf8();
    }
    QByteArray externalDtd() const
    {
        // Tries two ways in at once: xxe is defined only in the external DTD, and the parameter
        // entity pe pulls the secret file into the subset. "% pe" and "%pe;" survive the arg call
        // because a place marker needs a digit after the percent sign.
        return QString("<?xml version=\"1.0\"?>\n"
                       "<!DOCTYPE root SYSTEM \"%1\" [\n"
                       "  <!ENTITY % pe SYSTEM \"%2\">\n"
                       "  %pe;\n"
                       "]>\n"
                       "<root><a>x&xxe;</a></root>\n")
            .arg(QUrl::fromLocalFile(dtd).toString(), QUrl::fromLocalFile(secret).toString())
            .toUtf8();
    }
};

// Nine levels of entities, each naming the level below ten times. Expanded in full, lol9 would be
// 10 to the power of 9 copies of "lol", about three billion bytes from a very short document.
QByteArray billionLaughs()
{
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        QByteArray refs;
        // The lowest entity is called "lol" without a number, so level 1 refers to &lol; and level
        // 2 to &lol1;.
        for (int j = 0; j < 10; ++j)
            refs += "&lol" + (i == 1 ? QByteArray() : QByteArray::number(i - 1)) + ";";
        doc += " <!ENTITY lol" + QByteArray::number(i) + " \"" + refs + "\">\n";
    }
    doc += "]>\n<lolz>&lol9;</lolz>\n";
    return doc;
}

// Each entry must make both readers fail with an error. Among them are empty input, tags left open
// or crossed, a repeated attribute, an undeclared entity, a second root element, a section without
// an end and an unknown encoding name.
const QByteArray kMalformed[] = {
    "",
    "<",
    "<a>",
    "<a></b>",
    "<a x='1' x='2'/>",
    "<a>&undefined;</a>",
    "<a/><b/>",
    "\xff\xfe\x00<",
    "<a><![CDATA[never closed</a>",
    "<?xml version=\"1.0\" encoding=\"nonsense-encoding\"?><a/>",
};

} // namespace

TEST(XmlParser, EventsArriveInDocumentOrder)
{
    // "&amp;#38;" must come out as "&#38;": the reference is resolved once, and its result is not
    // read again as another reference.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<book xmlns:p=\"urn:p\" title=\"Trip &amp; &lt;more&gt; &amp;#38;\">\n"
        "<p:page n=\"1\">Hello &#x41;<![CDATA[<raw>]]></p:page><empty/>\n"
        "</book>\n";
    Recorder recorder;
    XmlParser parser(&recorder);
    ASSERT_TRUE(parser.parse(xml)) << parser.parserError().description().toStdString();
    // The character reference and the section run on from "Hello " and end up in one text line,
    // with <raw> as plain text. Line breaks inside the root are reported as text, while those
    // outside it give no event.
    const QStringList expected{
        "startDocument",
        "start book  book [title=Trip & <more> &#38;,xmlns:p=urn:p]",
        "text \n",
        "start p:page urn:p p:page [n=1]",
        "text Hello A<raw>",
        "end p:page",
        "start empty  empty []",
        "end empty",
        "text \n",
        "end book",
        "endDocument",
    };
    EXPECT_EQ(recorder.events.join('|').toStdString(), expected.join('|').toStdString());
    EXPECT_EQ(recorder.errors, 0);
    EXPECT_FALSE(parser.parserError().isError());
}

TEST(XmlParser, AbortFromTheDelegateStopsEvents)
{
    Recorder recorder;
    recorder.abortAtElement = "second";
    XmlParser parser(&recorder);
    // A parse stopped by its delegate returns false with the code kAborted, but is not reported
    // through the error callback, hence zero errors below.
    EXPECT_FALSE(parser.parse("<r><first/><second/><third/></r>"));
    EXPECT_EQ(parser.parserError().code, XmlParseError::kAborted);
    // Nothing follows the start of the aborting element, not even its own end.
    EXPECT_EQ(recorder.events.last().toStdString(), "start second  second []");
    EXPECT_FALSE(recorder.events.join('|').contains("third"));
    EXPECT_EQ(recorder.errors, 0);

    // The same parser reads the next document normally.
    recorder.abortAtElement.clear();
    recorder.events.clear();
    EXPECT_TRUE(parser.parse("<r/>"));
    // The four events are the start and end of the document and of r. Nothing of the aborted parse
    // may reach the second one.
    EXPECT_EQ(recorder.events.size(), 4);
}

TEST(XmlParser, MalformedInputGivesAnErrorWithItsLine)
{
    {
        Recorder recorder;
        XmlParser parser(&recorder);
        EXPECT_FALSE(parser.parse("<a>\n<b>\n</c>\n</a>"));
        EXPECT_EQ(parser.parserError().line, 3);
        EXPECT_TRUE(parser.parserError().description().startsWith("line 3: "));
        EXPECT_EQ(recorder.errors, 1);
        EXPECT_EQ(recorder.errorLine, 3);
        EXPECT_FALSE(recorder.events.contains("endDocument"));
    }
    // A new parser for each input, so that an error left by the previous one cannot make the check
    // pass.
    for (const QByteArray& bad : kMalformed) {
        Recorder recorder;
        XmlParser parser(&recorder);
        EXPECT_FALSE(parser.parse(bad)) << bad.toStdString();
        EXPECT_TRUE(parser.parserError().isError()) << bad.toStdString();
        EXPECT_FALSE(parser.parserError().message.isEmpty());
    }
    XmlParser parser;
    // A file that cannot be opened is told apart from bad XML by its code, kUnreadable.
    EXPECT_FALSE(parser.parseFile("/nonexistent/file.xml"));
    EXPECT_EQ(parser.parserError().code, XmlParseError::kUnreadable);
}

TEST(XmlParser, EntitiesAndDtdsAreNeverLoadedOrExpanded)
{
    const HostileFiles files;
    Recorder recorder;
    XmlParser parser(&recorder);
    EXPECT_FALSE(parser.parse(files.internalSubset())); // the entity is unknown: not well-formed
    EXPECT_FALSE(recorder.events.join('|').contains("TOP-SECRET"));

    Recorder external;
    // From here on the same parser reports to another recorder, which has to stay alive for the
    // parse that follows.
    parser.setDelegate(&external);
    // This parse succeeds although xxe is never defined: in a document with an external subset,
    // XML does not make an undeclared entity a well-formedness error. The document above has none,
    // and there the parse fails.
    EXPECT_TRUE(parser.parse(files.externalDtd())) << parser.parserError().description().toStdString();
    EXPECT_TRUE(external.events.contains("text x")); // the reference is dropped
    EXPECT_FALSE(external.events.join('|').contains("TOP-SECRET"));

    Recorder laughs;
    parser.setDelegate(&laughs);
    EXPECT_FALSE(parser.parse(billionLaughs()));
    // "lollol" appears only once entities have been expanded. A plain "lol" would prove nothing,
    // since the element itself is called lolz.
    EXPECT_FALSE(laughs.events.join('|').contains("lollol"));
}

// A document handed over in blocks reads as it does whole, whatever the blocks and whatever
// length the caller expects: the same events when it is well-formed, the same refusals of
// malformed and hostile input; a failed read fails the parse.
TEST(XmlParser, StreamedInBlocksReadsAsWhole)
{
    const HostileFiles files;
    std::vector<QByteArray> documents{
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<book t=\"a &amp; b\">\n<p:page xmlns:p=\"urn:p\">Hello &#x41;"
        "<![CDATA[<raw>]]> caf\xc3\xa9</p:page><empty/></book>\n",
        files.internalSubset(), files.externalDtd(), billionLaughs()};
    for (const QByteArray& bad : kMalformed)
        documents.push_back(bad);
    for (const QByteArray& document : documents) {
        Recorder whole;
        // The parse in one piece sets the standard for both the verdict and the events.
        XmlParser reference(&whole);
        const bool wellFormed = reference.parse(document);
        const qint64 size = document.size();
        // Blocks the reader cuts, then blocks the parser sizes by the length it is told: none,
        // the right one, one far too short and one too long.
        const std::pair<qint64, qint64> readings[] = {{1, -1}, {5, -1}, {4096, -1}, {4096, size}, {4096, 3}, {4096, size * 2}};
        // Blocks of 1 and 5 bytes cut through tags, references and the two-byte character at the
        // end of "café". An expected length of -1 means that none is known.
        for (const auto& [block, expected] : readings) {
            SCOPED_TRACE(document.left(40).toStdString() + " in blocks of " + std::to_string(block) + ", expected "
                         + std::to_string(expected));
            Recorder streamed;
            XmlParser parser(&streamed);
            qint64 at = 0;
            bool fits = true;
            const bool read = parser.parseStream(
                [&](char* buffer, qint64 capacity) {
                    // A call must never be offered an empty buffer, which could not be told from
                    // the end of the input. When a length is expected, the buffer may not exceed
                    // it: with 3 expected, at most 3 bytes are asked for at a time.
                    fits = fits && capacity >= 1 && (expected <= 0 || capacity <= expected);
                    // The smallest of the block size, the room in the buffer and the bytes left.
                    // At the end this is 0, which tells the parser that the input is over.
                    const qint64 n = std::min({block, capacity, size - at});
                    std::memcpy(buffer, document.constData() + at, size_t(n));
                    at += n;
                    return n;
                },
                expected);
            EXPECT_TRUE(fits);
            EXPECT_EQ(read, wellFormed);
            EXPECT_EQ(parser.parserError().isError(), !wellFormed);
            // What a refused document gave before its error depends on how far libxml2 read.
            if (wellFormed) {
                EXPECT_EQ(streamed.events.join('|').toStdString(), whole.events.join('|').toStdString());
            }
            // Checked for refused documents too, because events given before the error could
            // already carry the secret.
            EXPECT_FALSE(streamed.events.join('|').contains("TOP-SECRET"));
            EXPECT_FALSE(streamed.events.join('|').contains("lollol"));
        }
    }
    Recorder recorder;
    XmlParser parser(&recorder);
    int calls = 0;
    EXPECT_FALSE(parser.parseStream([&](char* buffer, qint64) -> qint64 {
        // The first call delivers seven good bytes and the second fails. A negative result is a
        // failed read, not an end, so the document must not be closed as if it were complete.
        if (calls++ > 0)
            return -1;
        std::memcpy(buffer, "<r><a/>", 7);
        return 7;
    }));
    EXPECT_EQ(parser.parserError().code, XmlParseError::kUnreadable);
    EXPECT_FALSE(recorder.events.contains("endDocument"));
}

// Takes the text of "data" elements as bytes, and asks for it past the reader.
class PlainTextTaker : public Recorder {
public:
    // The bytes from all calls, appended in the order they arrive; losing, repeating or swapping a
    // block would show when it is compared with the reference.
    QByteArray taken;
    bool inData = false;

    void parserDidStartElement(XmlParser& parser, const QString& name, const QString& uri, const QString& qname,
                               const Attributes& attributes) override
    {
        // Set at every start tag, so a child element inside data would switch it off; the
        // documents used here have no such child.
        inData = name == "data";
        Recorder::parserDidStartElement(parser, name, uri, qname, attributes);
    }
    void parserDidEndElement(XmlParser& parser, const QString& name, const QString& uri, const QString& qname) override
    {
        // Any end tag clears the flag, so the text after </data> is not taken as bytes.
        inData = false;
        Recorder::parserDidEndElement(parser, name, uri, qname);
    }
    bool parserFoundCharacterBytes(XmlParser&, const char* utf8, int length) override
    {
        // Returning false declines the text, so only what belongs to a data element gets into
        // `taken`.
        if (!inData)
            return false;
        // Copies the bytes by length, without relying on a zero at their end.
        taken.append(utf8, length);
        return true;
    }
    // Gives the same answer as the byte callback, so only text that will be taken is offered on
    // the short way.
    bool parserTakesPlainText(XmlParser&) override { return inData; }
};

// Base64 text streamed past the reader arrives whole and in order, and the document reads as it
// does through the reader alone: a reference, markup characters or a control byte in the text
// go back to the reader, which refuses what is malformed, on the line the error stands.
TEST(XmlParser, PlainTextPastTheReaderReadsAsThroughIt)
{
    // 400 lines of 81 bytes, 32,400 in all, so the text runs over many blocks even at 4096 bytes.
    // The letter changes from line to line, which lets a misplaced block show up in the
    // comparison.
    QByteArray digits;
    for (int line = 0; line < 400; ++line)
        digits += QByteArray(76, char('A' + line % 26)) + "+/09\n";
    const QByteArray head = "<?xml version=\"1.0\"?>\n<r>\n<data>";
    // The first document is plain Base64 and the second has a reference in its middle; both are
    // well-formed. The others hold a control byte, a "]]>" that may not stand in text, and a wrong
    // end tag after the data. That last one shows whether the line breaks passed on the short way
    // were counted.
    const std::vector<QByteArray> documents{
        head + digits + "==</data><n>after</n></r>\n",
        head + digits + "a &amp; b" + digits + "</data></r>\n",
        head + digits + "\x01" + digits + "</data></r>\n",
        head + digits + "]]>" + digits + "</data></r>\n",
        head + digits + "</data>\n<bad></r>\n",
    };
    for (const QByteArray& document : documents) {
        PlainTextTaker whole;
        XmlParser reference(&whole);
        const bool wellFormed = reference.parse(document);
        // A block of 7 bytes is shorter than a line of text, while one of 4096 holds about fifty
        // lines.
        for (const qint64 block : {qint64(7), qint64(1000), qint64(4096)}) {
            SCOPED_TRACE(std::to_string(document.size()) + " bytes in blocks of " + std::to_string(block));
            PlainTextTaker streamed;
            XmlParser parser(&streamed);
            qint64 at = 0;
            const bool read = parser.parseStream([&](char* buffer, qint64 capacity) {
                const qint64 n = std::min({block, capacity, qint64(document.size()) - at});
                std::memcpy(buffer, document.constData() + at, size_t(n));
                at += n;
                return n;
            });
            EXPECT_EQ(read, wellFormed);
            if (wellFormed) {
                EXPECT_EQ(streamed.taken, whole.taken);
                EXPECT_EQ(streamed.events.join('|').toStdString(), whole.events.join('|').toStdString());
            } else {
                EXPECT_EQ(parser.parserError().line, reference.parserError().line);
            }
        }
    }
}

// Every byte value in the middle of Base64 text, and at the end of a run of whole 32-byte blocks,
// reads as it does through the reader alone.
TEST(XmlParser, EveryByteInPlainTextReadsAsThroughTheReader)
{
    // Six lines of 66 bytes, 396 in all, which mix letters, digits, the signs of Base64 and line
    // breaks.
    QByteArray digits;
    for (int line = 0; line < 6; ++line)
        digits += QByteArray(59, char('a' + line)) + "Z+/09=\n";
    const QByteArray head = "<?xml version=\"1.0\"?>\n<r>\n<data>";
    for (int byte = 0; byte < 256; ++byte)
        for (const qsizetype cut : {qsizetype(0), qsizetype(31), qsizetype(64)}) {
            SCOPED_TRACE(std::to_string(byte) + " after " + std::to_string(cut));
            // The byte is added as a single char, so zero and values above 127 go in unchanged.
            // Text follows it on purpose, to show that reading goes on correctly after the byte.
            const QByteArray document = head + digits + digits.left(cut) + char(byte) + digits + "</data></r>\n";
            PlainTextTaker whole;
            XmlParser reference(&whole);
            const bool wellFormed = reference.parse(document);
            PlainTextTaker streamed;
            XmlParser parser(&streamed);
            qint64 at = 0;
            const bool read = parser.parseStream([&](char* buffer, qint64 capacity) {
                // The whole document is under 1,000 bytes, so the block size of 4096 does not cut
                // it; only the capacity offered can.
                const qint64 n = std::min({qint64(4096), capacity, qint64(document.size()) - at});
                std::memcpy(buffer, document.constData() + at, size_t(n));
                at += n;
                return n;
            });
            // Stops at the first value that differs instead of going on through the remaining
            // documents.
            ASSERT_EQ(read, wellFormed);
            if (wellFormed)
                EXPECT_EQ(streamed.taken, whole.taken);
            else
                EXPECT_EQ(parser.parserError().line, reference.parserError().line);
        }
}

TEST(XmlDocument, XPathQueriesAttributesChildrenAndText)
{
    const QByteArray xml =
        "<root result=\"0\">\n"
        "  <item id=\"a\" price=\"100\">First</item>\n"
        "  <item id=\"b\" note=\"a &amp; b\">Second <b>bold</b></item>\n"
        "  <other/>\n"
        "</root>\n";
    XmlParseError error;
    const auto doc = XmlDocument::fromData(xml, &error);
    ASSERT_NE(doc, nullptr) << error.description().toStdString();

    const XmlNode root = doc->rootElement();
    EXPECT_EQ(root.name(), QString("root"));
    EXPECT_EQ(root.attributeForName("result"), QString("0"));
    // Starts as true, so the false below proves that the call wrote to it. An empty result alone
    // could also be an attribute with an empty value.
    bool found = true;
    EXPECT_TRUE(root.attributeForName("missing", &found).isEmpty());
    EXPECT_FALSE(found);
    // The line breaks and spaces between the elements are not counted, which leaves the two items
    // and <other/>.
    EXPECT_EQ(root.childElements().size(), 3u);

    const auto items = root.elementsForName("item");
    ASSERT_EQ(items.size(), 2u);
    // The string value runs through the descendants: "Second " from the item itself and "bold"
    // from its child.
    EXPECT_EQ(items[1].stringValue(), QString("Second bold"));
    EXPECT_EQ(items[0].attributes(), (QMap<QString, QString>{{"id", "a"}, {"price", "100"}}));
    EXPECT_EQ(items[1].attributeForName("note"), QString("a & b"));
    EXPECT_EQ(items[0].parent().name(), QString("root"));

    const auto nodes = doc->nodesForXPath("//item[@price]");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].stringValue(), QString("First"));
    // A path may end in attributes, which come back as nodes of their own kind with the
    // attribute's value as their string.
    const auto ids = doc->nodesForXPath("/root/item/@id");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1].kind(), XmlNode::Kind::Attribute);
    EXPECT_EQ(ids[1].stringValue(), QString("b"));
    EXPECT_EQ(items[1].nodesForXPath("b").size(), 1u); // relative to a node

    bool ok = false;
    EXPECT_EQ(doc->stringForXPath("/root/@result", &ok), QString("0"));
    EXPECT_TRUE(ok);
    // A numeric result is turned into text without decimals, "2" and not "2.0".
    EXPECT_EQ(doc->stringForXPath("count(//item)"), QString("2"));
    // A path that matches nothing is not a failure: the string is empty and `ok` stays true. Only
    // an expression that cannot be read, as further down, makes it false.
    EXPECT_EQ(doc->stringForXPath("//nothing", &ok), QString());
    EXPECT_TRUE(ok);

    QString why;
    // A broken expression also gives an empty list, so the message in `why` is what tells it from
    // a path without matches.
    EXPECT_TRUE(doc->nodesForXPath("//item[", &why).empty());
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(doc->stringForXPath("][", &ok), QString());
    EXPECT_FALSE(ok);
}

TEST(XmlDocument, MalformedInputFailsWithError)
{
    XmlParseError error;
    EXPECT_EQ(XmlDocument::fromData("<a>\n<b></a>", &error), nullptr);
    EXPECT_EQ(error.line, 2);
    EXPECT_FALSE(error.message.isEmpty());
    for (const QByteArray& bad : kMalformed) {
        XmlParseError e;
        EXPECT_EQ(XmlDocument::fromData(bad, &e), nullptr) << bad.toStdString();
        EXPECT_TRUE(e.isError()) << bad.toStdString();
    }
    EXPECT_EQ(XmlDocument::fromFile("/nonexistent/file.xml", &error), nullptr);
    EXPECT_EQ(error.code, XmlParseError::kUnreadable);

    // Lenient reading recovers what it can.
    const auto tidy = XmlDocument::fromData("<a><b>text</a>", XmlDocument::Options{true});
    ASSERT_NE(tidy, nullptr);
    EXPECT_EQ(tidy->stringForXPath("/a/b"), QString("text"));
}

TEST(XmlDocument, EntitiesAndDtdsAreNeverLoadedOrExpanded)
{
    const HostileFiles files;
    // The lenient reading must not open the files either, although it accepts more than the strict
    // one.
    for (const bool tidy : {false, true}) {
        const XmlDocument::Options options{tidy};
        const auto internal = XmlDocument::fromData(files.internalSubset(), options);
        // The strict reading refuses the entity that was not loaded, while the lenient one returns
        // a document without the secret.
        EXPECT_EQ(internal == nullptr, !tidy);
        if (internal) {
            EXPECT_FALSE(internal->rootElement().stringValue().contains("TOP-SECRET"));
        }
        const auto external = XmlDocument::fromData(files.externalDtd(), options);
        ASSERT_NE(external, nullptr);
        // In both readings the reference is dropped and only the letter before it is left, as with
        // the event parser.
        EXPECT_EQ(external->stringForXPath("string(/root/a)"), QString("x"));

        // Whether a document comes back is left open; if one does, it must not contain expanded
        // text.
        const auto laughs = XmlDocument::fromData(billionLaughs(), options);
        if (laughs) {
            EXPECT_FALSE(laughs->rootElement().stringValue().contains("lollol"));
        }
    }
    // Read from a file, relative system identifiers would resolve beside it.
    const QString path = files.dir.write("doc.xml",
        "<!DOCTYPE root SYSTEM \"evil.dtd\" [<!ENTITY s SYSTEM \"secret.txt\">]><root>x&xxe;&s;</root>");
    const auto doc = XmlDocument::fromFile(path, XmlDocument::Options{true});
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->rootElement().stringValue(), QString("x"));
}

TEST(XmlDocument, ParsesOnSeveralThreadsAtOnce)
{
    QByteArray xml = "<r>";
    for (int i = 0; i < 200; ++i)
        xml += "<i n=\"" + QByteArray::number(i) + "\"/>";
    xml += "</r>";
    // The threads raise this counter together, so it has to be atomic.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The input is shared but only read, while each pass has its own document, recorder and
        // parser. What is tested is therefore that the readers do not disturb each other through
        // state of the library.
        threads.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                const auto doc = XmlDocument::fromData(xml);
                Recorder recorder;
                XmlParser parser(&recorder);
                if (doc && doc->stringForXPath("count(//i)") == "200" && parser.parse(xml))
                    ++good;
            }
        });
    }
    // The threads use locals of this test by reference, so they must all be finished before it
    // reads the count or returns.
    for (auto& t : threads)
        t.join();
    // Four threads with 20 passes each make 80; a single failed parse or wrong count would lower
    // it.
    EXPECT_EQ(good.load(), 80);
}
