/*
 * Walks XML bytes once through a state machine, counting elements, attributes, depth and text
 * length, and refuses the input at the first count past its limit. feed() switches on state_ for a
 * byte or a run of bytes, addText() measures the current text or value, and fail() stores the
 * reason that makes a refusal last. State, counters and partly read markup live in members, so a
 * piece may end anywhere, even inside a tag or a quoted value. Pieces must come in document order,
 * with one scanner per document.
 */
#include "platform/XmlShapeScanner.h"

#include <cstring>

namespace lumora {

namespace {

const char* find(const char* p, const char* end, char c)
{
    return static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

// Returns false so that callers can record the reason and leave in one statement. The reason must
// not be empty, since exceeded() tests only that.
bool XmlShapeScanner::fail(const QString& why)
{
    why_ = why;
    return false;
}

// run_ carries over between pieces, so splitting a text does not hide its length. Exactly the
// limit passes: with a limit of 10, runs of 4 and 6 are accepted and one more byte fails.
bool XmlShapeScanner::addText(qint64 n)
{
    run_ += n;
    if (run_ > limits_.maxTextBytes)
        return fail(QStringLiteral("XML text longer than %1 bytes").arg(limits_.maxTextBytes));
    return true;
}

bool XmlShapeScanner::withinLimits(const QByteArray& data, QString* why, const Limits& limits)
{
    XmlShapeScanner scanner(limits);
    const bool ok = scanner.feed(data);
    // An accepted document also clears whatever message the caller's string held.
    if (why)
        *why = scanner.why();
    return ok;
}

// True says that no limit has been passed so far, not that the XML is complete: a tag or comment
// still open at the end of the data gives true as well.
bool XmlShapeScanner::feed(const char* data, qint64 size)
{
    if (exceeded())
        return false;
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        switch (state_) {
        case State::Text: {
            const char* open = find(p, end, '<');
            if (!addText((open ? open : end) - p))
                return false;
            if (!open)
                return true;
            p = open + 1;
            state_ = State::TagOpen;
            break;
        }
        case State::TagOpen: {
            const char c = *p;
            if (c == '/') {
                ++p;
                state_ = State::EndTag;
            } else if (c == '!') {
                ++p;
                prefix_.clear();
                state_ = State::Bang;
            } else if (c == '?') {
                ++p;
                // Cleared so that the '?' opening the instruction cannot also close it: "<?>" is
                // still open.
                last_ = 0;
                state_ = State::Pi;
            } else {
                // The byte is left unread, so StartTag sees the whole name. With the default
                // limits element 500000 passes and element 500001 fails.
                if (++elements_ > limits_.maxElements)
                    return fail(QStringLiteral("more than %1 XML elements").arg(limits_.maxElements));
                attributes_ = 0;
                last_ = 0;
                run_ = 0;
                state_ = State::StartTag;
            }
            break;
        }
        case State::Bang: {
            prefix_ += *p++;
            static const QByteArray comment("--");
            static const QByteArray cdata("[CDATA[");
            if (prefix_ == comment) {
                marks_ = 0;
                state_ = State::Comment;
            } else if (prefix_ == cdata) {
                marks_ = 0;
                state_ = State::CData;
            } else if (!comment.startsWith(prefix_) && !cdata.startsWith(prefix_)) {
                // The bytes already taken may hold a '[' that Decl has to match with a later ']':
                // "<![X" enters Decl with one bracket open.
                declBrackets_ = prefix_.count('[');
                state_ = State::Decl;
            }
            break;
        }
        case State::Comment:
        case State::DeclComment: {
            const char c = *p++;
            if (c == '-') {
                ++marks_;
                break;
            }
            // More than two dashes also close, as in "--->". The opening dashes do not count,
            // because marks_ starts at 0 after them, so "<!-->" stays open.
            if (c == '>' && marks_ >= 2) {
                if (state_ == State::Comment)
                    run_ = 0;
                state_ = state_ == State::Comment ? State::Text : State::Decl;
            }
            marks_ = 0;
            break;
        }
        case State::CData: {
            // Text on either side of a section joins it in one text node.
            const char c = *p++;
            // The closing "]]>" is counted too, so the total errs on the high side:
            // "abc<![CDATA[de]]>f" adds 3, 5 and 1, which makes 9 for 6 bytes of text.
            if (!addText(1))
                return false;
            if (c == ']') {
                ++marks_;
                break;
            }
            if (c == '>' && marks_ >= 2)
                state_ = State::Text;
            marks_ = 0;
            break;
        }
        case State::Pi:
        case State::DeclPi: {
            const char c = *p++;
            if (c == '>' && last_ == '?') {
                if (state_ == State::Pi)
                    run_ = 0;
                state_ = state_ == State::Pi ? State::Text : State::Decl;
            }
            last_ = c;
            break;
        }
        case State::EndTag: {
            const char* close = find(p, end, '>');
            if (!close)
                return true;
            p = close + 1;
            // A stray end tag must not take depth_ below zero, or later elements could nest past
            // the limit uncounted.
            if (depth_ > 0)
                --depth_;
            run_ = 0;
            state_ = State::Text;
            break;
        }
        case State::StartTag: {
            const char c = *p++;
            if (c == '"' || c == '\'') {
                quote_ = c;
                run_ = 0;
                state_ = State::StartTagQuote;
            } else if (c == '=') {
                // Each '=' outside quotes stands for one attribute: b="x=y" c="1" counts as two.
                if (++attributes_ > limits_.maxAttributesPerElement)
                    return fail(QStringLiteral("more than %1 attributes on one XML element")
                                    .arg(limits_.maxAttributesPerElement));
            } else if (c == '>') {
                // A '/' before '>' marks an empty element, which leaves depth_ alone. After a
                // value such as "/" last_ holds the quote, so that element still adds a level.
                if (last_ != '/' && ++depth_ > limits_.maxDepth)
                    return fail(QStringLiteral("XML elements nested deeper than %1").arg(limits_.maxDepth));
                run_ = 0;
                state_ = State::Text;
                break;
            }
            if (!isSpace(c))
                last_ = c;
            break;
        }
        case State::StartTagQuote: {
            const char* close = find(p, end, quote_);
            if (!addText((close ? close : end) - p))
                return false;
            if (!close)
                return true;
            p = close + 1;
            last_ = quote_;
            state_ = State::StartTag;
            break;
        }
        case State::Decl: {
            const char c = *p++;
            if (c == '"' || c == '\'') {
                // A quoted value in an attribute-list declaration is a default, which the parser
                // would add to every element of that name: past any count of ours.
                if (inAttributeList_)
                    return fail(QStringLiteral("the XML document type gives attributes default values"));
                // This count runs on through the whole document and is not reset per declaration.
                if (++declLiterals_ > limits_.maxAttributesPerElement)
                    return fail(QStringLiteral("more than %1 values in the XML document type")
                                    .arg(limits_.maxAttributesPerElement));
                quote_ = c;
                run_ = 0;
                state_ = State::DeclQuote;
            } else if (c == '[') {
                ++declBrackets_;
            } else if (c == ']') {
                --declBrackets_;
            } else if (c == '<') {
                state_ = State::DeclMarkupOpen;
            } else if (c == '>' && declBrackets_ <= 0) {
                // The document type ends only with no bracket open. In "<!DOCTYPE a [<!ELEMENT b
                // ANY>]>" the first '>' comes at level 1 and closes just the inner declaration.
                run_ = 0;
                state_ = State::Text;
            } else if (c == '>') {
                inAttributeList_ = false;
            }
            break;
        }
        case State::DeclQuote: {
            const char* close = find(p, end, quote_);
            if (!addText((close ? close : end) - p))
                return false;
            if (!close)
                return true;
            p = close + 1;
            state_ = State::Decl;
            break;
        }
        case State::DeclMarkupOpen: {
            const char c = *p;
            if (c == '!') {
                ++p;
                prefix_.clear();
                state_ = State::DeclBang;
            } else if (c == '?') {
                ++p;
                last_ = 0;
                state_ = State::DeclPi;
            } else {
                // p stays where it is, so Decl still acts on this byte if it is a quote or a
                // bracket.
                state_ = State::Decl;
            }
            break;
        }
        case State::DeclBang: {
            prefix_ += *p++;
            if (prefix_ == "--") {
                marks_ = 0;
                state_ = State::DeclComment;
            } else if (prefix_ != "-") {
                // A markup declaration: its quotes and brackets are the declaration's.
                --p;
                prefix_.clear();
                state_ = State::DeclKeyword;
            }
            break;
        }
        case State::DeclKeyword: {
            const char c = *p;
            // The name may arrive split over pieces, so it is compared only once a byte that ends
            // it is seen. The cap keeps prefix_ small when letters run on; "ATTLIST" needs 7.
            if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && prefix_.size() < 16) {
                prefix_ += c;
                ++p;
            } else {
                inAttributeList_ = prefix_ == "ATTLIST";
                state_ = State::Decl;
            }
            break;
        }
        }
    }
    return true;
}

} // namespace lumora
