#pragma once

#include <QByteArray>
#include <QString>

namespace lumora {

// Far beyond any reply of the service or file of ours, far below what takes the parser long: a
// thousand attributes are checked in milliseconds.
struct XmlShapeLimits {
    int maxAttributesPerElement = 1000;
    qint64 maxElements = 500000;
    int maxDepth = 256;              // libxml2's own default
    qint64 maxTextBytes = 10000000;  // one text, CDATA section or attribute value
};

// A linear pass over XML bytes, handed over in any number of pieces, that counts what the parser
// would have to build (elements, attributes per element, depth, the longest text or value) and
// stops at the first count past its limit. libxml2 checks repeated attribute names in time that
// grows with the square of their count and builds every element before any limit of ours could
// look at it, so a document past these limits is refused before it reaches the library.
// The counts never fall short of the parser's for well-formed input; malformed input is the
// parser's to refuse. A document type that gives attributes default values is refused: the parser
// would add them to every element of that name, unseen by any count, and no reply or file of
// ours declares one.
class XmlShapeScanner {
public:
    using Limits = XmlShapeLimits;

    XmlShapeScanner() = default;
    explicit XmlShapeScanner(const Limits& limits) : limits_(limits) {}

    // False once a limit is passed (then for every later piece too).
    bool feed(const char* data, qint64 size);
    bool feed(const QByteArray& data) { return feed(data.constData(), data.size()); }
    bool exceeded() const { return !why_.isEmpty(); }
    // What was passed, for the error message; empty while within the limits.
    const QString& why() const { return why_; }

    // The whole document at once.
    static bool withinLimits(const QByteArray& data, QString* why = nullptr, const Limits& limits = Limits());

private:
    enum class State {
        Text,
        TagOpen,        // after '<'
        Bang,           // after "<!", deciding between comment, CDATA and declaration
        Comment,
        CData,
        Pi,
        EndTag,
        StartTag,
        StartTagQuote,
        Decl,
        DeclQuote,
        DeclMarkupOpen, // '<' inside a document type declaration
        DeclBang,
        DeclKeyword,    // the name of a markup declaration ("ELEMENT", "ATTLIST", ...)
        DeclComment,
        DeclPi,
    };

    bool fail(const QString& why);
    bool addText(qint64 n);

    Limits limits_;
    State state_ = State::Text;
    QString why_;
    qint64 elements_ = 0;
    int depth_ = 0;
    int attributes_ = 0;
    qint64 run_ = 0;       // length of the text or value being read
    char quote_ = 0;
    char last_ = 0;        // the previous significant character of a tag
    int marks_ = 0;        // '-' or ']' seen in a row, or the '?' before '>'
    int declBrackets_ = 0;
    int declLiterals_ = 0; // quoted values of the internal subset
    bool inAttributeList_ = false;
    QByteArray prefix_;    // what follows "<!" until it is clear what it opens
};

} // namespace lumora
