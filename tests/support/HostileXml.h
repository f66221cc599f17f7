#pragma once

// Replies a hostile service could send, each under the 4 MB reply cap and each far past what a
// real reply holds: an element of 120,000 attributes, a million elements, depth 100,000. Each is
// a well-formed answer around the hostile part, so a reader that let it through would take its
// answer (header only: the benchmarks use them too).
#include <QByteArray>

#include <vector>

namespace lumora::testing {

struct HostileXml {
    const char* name;
    QByteArray xml;
};

inline QByteArray xmlRepeated(const QByteArray& piece, int count)
{
    QByteArray out;
    out.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

inline QByteArray xmlElementWithAttributes(int count)
{
    QByteArray out = "<x";
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"1\"";
    return out + "/>";
}

// `head` opens the answer, `tail` closes it.
inline std::vector<HostileXml> hostileXmlReplies(const QByteArray& head, const QByteArray& tail)
{
    return {
        {"120,000 attributes", head + xmlElementWithAttributes(120000) + tail},
        {"1 M elements", head + xmlRepeated("<a/>", 1000000) + tail},
        {"depth 100,000", head + xmlRepeated("<a>", 100000) + xmlRepeated("</a>", 100000) + tail},
    };
}

// Shaped as the service's "NEWS" answer with a "banner" entry titled "Hostile".
inline std::vector<HostileXml> hostileNewsReplies()
{
    return hostileXmlReplies("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r result=\"0\"><news>"
                             "<banner title=\"Hostile\" url=\"https://h.example/\"/>",
                             "</news></r>");
}

} // namespace lumora::testing
