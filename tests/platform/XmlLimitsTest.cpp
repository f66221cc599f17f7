// Documents past the shape limits are refused before libxml2 builds them; documents within them,
// however their quotes, comments and sections are arranged, read as before.
#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"
#include "platform/XmlParserDelegate.h"
#include "platform/XmlShapeScanner.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumora;

namespace xml_shape_limits {

// Reserves the full size first, so that a million appended pieces do not make the buffer grow
// again and again.
QByteArray repeated(const QByteArray& piece, int count)
{
    QByteArray out;
    out.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Puts `count` attributes on the banner element, with `before` ahead of the root element. The
// names are numbered because a repeated attribute name would make the document malformed: a count
// of 2 gives a0="0" a1="1".
QByteArray manyAttributes(int count, const QByteArray& before = QByteArray())
{
    QByteArray out = before + "<root result=\"0\"><news><banner";
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i % 10) + "\"";
    return out + "/></news></root>";
}

// A document type that gives `defaults` attributes of "r" default values, then `elements`
// empty "r" elements that each take them all.
QByteArray defaultedAttributes(int defaults, int elements, const char* quote = "'")
{
    // With 2 defaults the list reads <!ATTLIST r d0 CDATA 'v' d1 CDATA 'v'>. A short text can thus
    // stand for many attributes: 999 defaults taken by 1,000 elements make 999,000.
    QByteArray list = "<!ATTLIST r";
    for (int i = 0; i < defaults; ++i)
        list += " d" + QByteArray::number(i) + " CDATA " + quote + "v" + quote;
    return "<!DOCTYPE s [" + list + ">]><s>" + repeated("<r/>", elements) + "</s>";
}

// A depth of 2 gives <a><a></a></a>, so `depth` counts the elements open at the innermost point.
QByteArray nested(int depth)
{
    return repeated("<a>", depth) + repeated("</a>", depth);
}

// Keeps only a pointer to the name, which therefore has to be a string literal or otherwise
// outlive the Shape.
struct Shape {
    const char* name;
    QByteArray xml;
    // Too long a text is the document's limit: the event reader hands texts over in pieces.
    bool documentOnly = false;
};

// Each of these must be refused as past the limits. Several use 1,001 attributes, one more than
// the ordinary set allows itself, behind quotes and brackets that a scanner must not take for the
// start of a value or the end of a tag. A single default value in an attribute list is already
// enough. The section case joins two texts of 6,000,000 bytes, each below ten million but
// 12,000,000 together.
std::vector<Shape> hostileShapes()
{
    return {
        {"120,000 attributes on one element", manyAttributes(120000)},
        {"a million elements", "<root>" + repeated("<a/>", 1000000) + "</root>"},
        {"depth 100,000", nested(100000)},
        {"attributes after a comment full of quotes", manyAttributes(1001, "<!-- ' \" > <a b='-->")},
        {"attributes after a document type whose comment holds a quote",
         manyAttributes(1001, "<!DOCTYPE root [<!-- don't --><!ELEMENT root ANY>]>")},
        {"attributes after a processing instruction with a quote", manyAttributes(1001, "<?pi it's > here?>")},
        {"namespace defaults from the document type",
         "<!DOCTYPE r [<!ATTLIST r" + repeated(" xmlns:p CDATA 'u'", 1001) + ">]><r/>"},
        {"999 attribute defaults taken by 1,000 elements", defaultedAttributes(999, 1000)},
        {"one fixed attribute default", "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA #FIXED \"v\">]><r/>"},
        {"text of more than ten million bytes", "<r>" + QByteArray(10000001, 't') + "</r>", true},
        {"text around a section, together too long",
         "<r>" + QByteArray(6000000, 't') + "<![CDATA[" + QByteArray(6000000, 'c') + "]]></r>", true},
        {"an attribute value too long", "<r v=\"" + QByteArray(10000001, 'v') + "\"/>", true},
    };
}

// Documents that must still be read, some right at an edge: 1,000 attributes against the 1,001
// refused above, ten million bytes of text against 10,000,001. #IMPLIED and #REQUIRED supply no
// value, so that list defaults nothing. Other tests pick entries 2 and 4 by position, so new
// entries belong at the end.
std::vector<Shape> ordinaryShapes()
{
    return {
        {"a thousand attributes", manyAttributes(1000)},
        {"depth 256", nested(256)},
        {"quotes, equals and brackets inside values and sections",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"a > b\"><!-- x=' -->]>"
         "<r a='x=\"1\" > b/' b=\"it's\"><!-- <c d='e'> --><![CDATA[<f g=\"h\"/>]]>"
         "<?pi <i j='k'>?><l/></r>"},
        {"text of ten million bytes", "<r>" + QByteArray(10000000, 't') + "</r>"},
        {"an attribute list without defaults", "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED b (x|y) #REQUIRED>]><r b='x'/>"},
    };
}

// The verdict of a scanner fed `xml` in pieces of `piece` bytes.
bool scannedInPieces(const QByteArray& xml, qsizetype piece)
{
    // One scanner sees all the pieces, so what it has open at the end of one piece carries over to
    // the next. The last piece is cut to what is left, and the first refusal ends the loop.
    // `piece` must be above zero, or `at` would not advance.
    XmlShapeScanner scanner;
    for (qsizetype at = 0; at < xml.size(); at += piece)
        if (!scanner.feed(xml.constData() + at, std::min(piece, xml.size() - at)))
            return false;
    return true;
}

// Counts element starts, so that a test can show a refused document produced none.
class CountingDelegate : public XmlParserDelegate {
public:
    int elements = 0;
    void parserDidStartElement(XmlParser&, const QString&, const QString&, const QString&, const Attributes&) override
    {
        ++elements;
    }
};

TEST(XmlShapeLimits, HostileDocumentsAreRefusedBeforeTheyAreParsed)
{
    for (const Shape& shape : hostileShapes()) {
        XmlParseError error;
        EXPECT_EQ(XmlDocument::fromData(shape.xml, &error), nullptr) << shape.name;
        EXPECT_EQ(error.code, XmlParseError::kPastLimits) << shape.name;
        EXPECT_FALSE(error.message.isEmpty()) << shape.name;
        XmlParseError tidyError;
        // The lenient reading, which otherwise repairs bad input, must keep the same limits.
        EXPECT_EQ(XmlDocument::fromData(shape.xml, XmlDocument::Options{true}, &tidyError), nullptr) << shape.name;
        EXPECT_EQ(tidyError.code, XmlParseError::kPastLimits) << shape.name;
        if (shape.documentOnly)
            continue;

        CountingDelegate events;
        XmlParser parser(&events);
        EXPECT_FALSE(parser.parse(shape.xml)) << shape.name;
        EXPECT_EQ(parser.parserError().code, XmlParseError::kPastLimits) << shape.name;
        // Zero elements shows that the whole input was judged before the first event, even where
        // the excess comes late, as with a million small elements.
        EXPECT_EQ(events.elements, 0) << shape.name;

        XmlParser streamed;
        qsizetype at = 0;
        EXPECT_FALSE(streamed.parseStream([&](char* buffer, qint64 capacity) {
            // Hands out at most 4096 bytes a call and returns 0 once `at` reaches the size, which
            // ends the input. Only the verdict is compared here, as a stream is judged while it
            // arrives.
            const qint64 n = std::min<qint64>(std::min<qint64>(capacity, 4096), shape.xml.size() - at);
            std::copy_n(shape.xml.constData() + at, n, buffer);
            at += n;
            return n;
        })) << shape.name;
        EXPECT_EQ(streamed.parserError().code, XmlParseError::kPastLimits) << shape.name;
    }
}

TEST(XmlShapeLimits, OrdinaryDocumentsReadAsBefore)
{
    for (const Shape& shape : ordinaryShapes()) {
        XmlParseError error;
        EXPECT_NE(XmlDocument::fromData(shape.xml, &error), nullptr) << shape.name << ": " << error.message.toStdString();
        XmlParser parser;
        EXPECT_TRUE(parser.parse(shape.xml)) << shape.name << ": " << parser.parserError().message.toStdString();
    }
    // The event reader takes texts of any length, piece by piece.
    const QByteArray longText = "<r>" + QByteArray(12000000, 't') + "</r>";
    // These 12,000,000 bytes of text are over the ten million at which XmlDocument refuses, yet
    // the event reader must accept them.
    XmlParser parser;
    EXPECT_TRUE(parser.parse(longText)) << parser.parserError().message.toStdString();

    const auto doc = XmlDocument::fromData(ordinaryShapes()[2].xml);
    ASSERT_NE(doc, nullptr);
    // Only r and l are elements. The tags c, f and i stand in a comment, a section and a
    // processing instruction and must not be counted.
    EXPECT_EQ(doc->stringForXPath("count(//*)"), QString("2"));
    EXPECT_EQ(doc->stringForXPath("/r/@a"), QString("x=\"1\" > b/"));
}

// Whatever the pieces the bytes arrive in, a markup boundary cut in two counts as whole.
TEST(XmlShapeLimits, TheVerdictDoesNotDependOnHowTheInputIsCut)
{
    // Kept to small documents because each is scanned again in several piece sizes, down to one
    // byte at a time, which cuts every multi-character mark such as <!-- or ]]>.
    std::vector<Shape> small = {
        {"attributes after a comment", manyAttributes(1001, "<!-- ' \" > <a b='-->")},
        {"attributes after a document type", manyAttributes(1001, "<!DOCTYPE root [<!-- don't --><!ELEMENT root ANY>]>")},
        {"depth 257", nested(257)},
        {"a thousand attributes", manyAttributes(1000)},
        {"depth 256", nested(256)},
        {"quotes everywhere", ordinaryShapes()[2].xml},
        {"attribute defaults", defaultedAttributes(3, 2, "\"")},
        {"an attribute list without defaults", ordinaryShapes()[4].xml},
    };
    for (const Shape& shape : small) {
        // The verdict on the uncut bytes is the reference; the test does not say which verdict
        // that must be.
        const bool whole = XmlShapeScanner::withinLimits(shape.xml);
        for (const qsizetype piece : {1, 2, 3, 7, 64})
            EXPECT_EQ(scannedInPieces(shape.xml, piece), whole) << shape.name << " in pieces of " << piece;
    }
}

// A declaration hidden in a parameter entity passes the scanner, but no entity is recorded, so
// it defaults nothing.
TEST(XmlShapeLimits, AnAttributeListInAParameterEntityDefaultsNothing)
{
    const QByteArray xml = "<!DOCTYPE r [<!ENTITY % d \"<!ATTLIST r x CDATA 'v'>\"> %d;]><r/>";
    const auto doc = XmlDocument::fromData(xml, XmlDocument::Options{true});
    // Either outcome is accepted, no document or one without the attribute. Only a value "v" on r
    // would show that the hidden list took effect.
    if (doc) {
        EXPECT_TRUE(doc->stringForXPath("string(/r/@x)").isEmpty());
    }
    // The result is left open; the parse only has to come to an end on this input.
    XmlParser parser;
    parser.parse(xml);
}

} // namespace xml_shape_limits
