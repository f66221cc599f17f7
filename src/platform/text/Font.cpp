/*
 * Turns font names into installed faces and Pango descriptions, and answers questions about
 * families and metrics. The first lookup reads fontconfig's font list into one sorted,
 * process-wide table; later lookups search that table, so a font installed meanwhile is not seen.
 * Creating a font picks a face by name, copies its names, weight and slant, and builds the
 * description that drawing and the metric getters use. The table does not change once filled,
 * which is why pointers into it can be handed around without a lock.
 */
#include "platform/text/Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>

namespace lumora::text {

namespace {

// Held while the face table is read from fontconfig. Being a function-local static, it exists by
// the time of its first use, even from another file's static initialiser.
std::mutex& fcMutex()
{
    static std::mutex m;
    return m;
}

// The text belongs to the pattern, so it is copied into the QString. A missing value gives a null
// string, which differs from a present but empty one.
QString fcString(FcPattern* p, const char* object, int index = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, index, &value) == FcResultMatch && value)
        return QString::fromUtf8(reinterpret_cast<const char*>(value));
    return {};
}

// The names of a face in one of its languages. Fontconfig lists the names of the desktop's
// language first; a book stores a face's name, so the name is the English one (or, for a face
// without one, the first in the face's own order) whatever the desktop's language.
struct FcNames {
    QString chosen;
    QStringList others;
};

// Reads names and their language tags in step: entry i of one list belongs to entry i of the
// other. With tags "ja", "en" the second name is chosen; with "ko", "ja" it is again the second,
// as "ja" sorts first. The other names are returned without repeats.
FcNames fcNamesOf(FcPattern* p, const char* object, const char* langObject)
{
    FcNames names;
    QStringList values, langs;
    for (int i = 0;; ++i) {
        const QString value = fcString(p, object, i);
        // Only null marks the end of the list; testing for empty would stop at a blank name and
        // lose those after it.
        if (value.isNull())
            break;
        values.append(value);
        langs.append(fcString(p, langObject, i));
    }
    if (values.isEmpty())
        return names;
    qsizetype chosen = langs.indexOf(QStringLiteral("en"));
    if (chosen < 0) {
        // No English name: the first of the smallest language tag, so the choice does not
        // depend on the desktop's language having moved its own name to the front.
        chosen = 0;
        for (qsizetype i = 1; i < values.size(); ++i)
            if (langs[i] < langs[chosen])
                chosen = i;
    }
    names.chosen = values[chosen];
    for (qsizetype i = 0; i < values.size(); ++i)
        if (i != chosen && values[i] != names.chosen && !names.others.contains(values[i]))
            names.others.append(values[i]);
    return names;
}

// Fontconfig writes the value only on a match, so otherwise the fallback stays in place.
int fcInt(FcPattern* p, const char* object, int fallback)
{
    int value = fallback;
    FcPatternGetInteger(p, object, 0, &value);
    return value;
}

// Weights are on fontconfig's scale, where demibold is 180 and bold 200, so both count as bold.
// Oblique faces count as italic, since anything but roman does.
unsigned traitsOf(int weight, int slant)
{
    unsigned t = 0;
    if (weight >= FC_WEIGHT_DEMIBOLD)
        t |= kBoldTrait;
    if (slant != FC_SLANT_ROMAN)
        t |= kItalicTrait;
    return t;
}

// One row of the table: a face under one full name. A face with further names has further rows
// that differ only in full name and a marked style.
struct Face {
    QString family, fullName, style;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// Every installed face (scalable outlines only), read once.
const std::vector<Face>& allFaces()
{
    static std::vector<Face> faces;
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard lock(fcMutex());
        FcInit();
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FULLNAMELANG, FC_STYLE,
                                           FC_STYLELANG, FC_WEIGHT, FC_SLANT, FC_POSTSCRIPT_NAME, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, os);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* p = set->fonts[i];
                Face f;
                const FcNames families = fcNamesOf(p, FC_FAMILY, FC_FAMILYLANG);
                const FcNames fullNames = fcNamesOf(p, FC_FULLNAME, FC_FULLNAMELANG);
                f.family = families.chosen;
                f.fullName = fullNames.chosen;
                f.style = fcNamesOf(p, FC_STYLE, FC_STYLELANG).chosen;
                f.weight = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
                f.slant = fcInt(p, FC_SLANT, FC_SLANT_ROMAN);
                // A face without a full name gets one built from its parts: family "Foo" with
                // style "Bold" becomes "Foo Bold", with "Regular" just "Foo".
                if (f.fullName.isEmpty())
                    f.fullName = f.style.isEmpty() || f.style == QLatin1String("Regular")
                                     ? f.family : f.family + QLatin1Char(' ') + f.style;
                if (!f.family.isEmpty())
                    faces.push_back(f);
                // Remember PostScript names and the names in other languages as extra full
                // names of the same face, so a book that stored one of them still finds it.
                QStringList aliases = fullNames.others;
                // Only the regular face answers to the family's names in other languages; given to
                // the bold face too, such a name could find bold first.
                if (f.style.isEmpty() || f.style == QLatin1String("Regular"))
                    aliases += families.others;
                aliases.append(fcString(p, FC_POSTSCRIPT_NAME));
                aliases.removeDuplicates();
                for (const QString& name : aliases) {
                    if (name.isEmpty() || name == f.fullName || f.family.isEmpty())
                        continue;
                    Face alias = f;
                    alias.fullName = name;
                    // Code that walks a family skips styles starting with this character, so a
                    // face is not listed or scored twice.
                    alias.style = QStringLiteral("\x01") + f.style; // marked as an alias
                    faces.push_back(alias);
                }
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pattern);
        // Stable, so a face stays ahead of its own aliases, which compare equal to it. Listing
        // families and members relies on this order.
        std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
            if (a.family != b.family)
                return a.family < b.family;
            if (a.weight != b.weight)
                return a.weight < b.weight;
            return a.slant < b.slant;
        });
    });
    return faces;
}

// Full names and aliases are tried before family names, ignoring case. The result points into the
// table and stays valid; it is null when nothing matches.
const Face* findFace(const QString& name)
{
    const auto& faces = allFaces();
    for (const Face& f : faces)
        if (f.fullName.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    // A family name means its regular face (the lowest weight upright one nearest regular).
    const Face* best = nullptr;
    for (const Face& f : faces) {
        if (f.family.compare(name, Qt::CaseInsensitive) != 0 || f.style.startsWith(QChar(1)))
            continue;
        // The slant penalty outweighs any weight difference: an upright bold scores |200 - 80| =
        // 120 and beats a regular italic at 1000. On a tie the earlier, lighter face stays.
        const int score = std::abs(f.weight - FC_WEIGHT_REGULAR) + (f.slant != FC_SLANT_ROMAN ? 1000 : 0);
        const int bestScore = best ? std::abs(best->weight - FC_WEIGHT_REGULAR)
                                         + (best->slant != FC_SLANT_ROMAN ? 1000 : 0)
                                   : 1 << 30;
        if (score < bestScore)
            best = &f;
    }
    return best;
}

// Converts between scales: fontconfig's regular 80 becomes 400 and its bold 200 becomes 700.
PangoWeight pangoWeight(int fcWeight)
{
    return PangoWeight(FcWeightToOpenType(fcWeight));
}

} // namespace

void Font::DescDeleter::operator()(PangoFontDescription* d) const
{
    if (d)
        pango_font_description_free(d);
}

// The "Sans" answer is reached only with an empty table; createWithName then finds no face and
// uses that name for the description directly.
QString Font::userFontName()
{
    if (findFace(QStringLiteral("DejaVu Sans")))
        return QStringLiteral("DejaVu Sans");
    const auto& faces = allFaces();
    return faces.empty() ? QStringLiteral("Sans") : faces.front().fullName;
}

bool Font::exists(const QString& name)
{
    return !name.isEmpty() && findFace(name) != nullptr;
}

Font Font::createWithName(const QString& name, double size)
{
    const Face* face = findFace(name);
    if (!face)
        face = findFace(userFontName());
    Font font;
    font.size_ = size;
    if (face) {
        font.fullName_ = face->fullName;
        font.family_ = face->family;
        font.weight_ = face->weight;
        font.slant_ = face->slant;
    } else {
        font.fullName_ = font.family_ = QStringLiteral("Sans");
    }
    font.traits_ = traitsOf(font.weight_, font.slant_);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.family_.toUtf8().constData());
    pango_font_description_set_weight(d, pangoWeight(font.weight_));
    pango_font_description_set_style(d, font.slant_ == FC_SLANT_ITALIC ? PANGO_STYLE_ITALIC
                                        : font.slant_ == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                                          : PANGO_STYLE_NORMAL);
    // An absolute size is in drawing units rather than points, so 12 becomes 12 * 1024. The floor
    // keeps the description's size positive, while size() still reports the number passed in.
    pango_font_description_set_absolute_size(d, std::max(size, 0.01) * PANGO_SCALE);
    // Copies of a Font share this description, and the last one frees it.
    font.desc_.reset(d, DescDeleter());
    return font;
}

// Traits must match exactly: asking for bold does not return a bold italic. Of faces at 180 and
// 200, the one at 200 is taken.
std::optional<Font> Font::copyWithSymbolicTraits(unsigned traits) const
{
    const Face* best = nullptr;
    for (const Face& f : allFaces()) {
        if (f.family != family_ || f.style.startsWith(QChar(1)))
            continue;
        if (traitsOf(f.weight, f.slant) != traits)
            continue;
        if (!best || std::abs(f.weight - FC_WEIGHT_BOLD) < std::abs(best->weight - FC_WEIGHT_BOLD))
            best = &f;
    }
    if (!best)
        return std::nullopt;
    return createWithName(best->fullName, size_);
}

// Weights are given on fontconfig's scale, with regular at 80. An unknown family gives an empty
// list.
std::vector<FontMember> Font::familyMembers(const QString& family)
{
    std::vector<FontMember> members;
    for (const Face& f : allFaces()) {
        if (f.family.compare(family, Qt::CaseInsensitive) != 0 || f.style.startsWith(QChar(1)))
            continue;
        members.push_back(FontMember{f.fullName, f.style, f.weight, traitsOf(f.weight, f.slant)});
    }
    return members;
}

// The table is sorted by family, so comparing with the last name added is enough to skip further
// faces.
QStringList Font::availableFamilies()
{
    QStringList families;
    for (const Face& f : allFaces())
        if (families.isEmpty() || families.back() != f.family)
            families.append(f.family);
    families.removeDuplicates();
    return families;
}

namespace {

struct Metrics {
    double ascent = 0, descent = 0, underlinePos = 0, underlineThickness = 0;
};

// Builds a fresh context on every call, so a caller needing a value repeatedly does better to keep
// it. Pango's integers are divided by 1024 to give drawing units; without metrics all four values
// stay 0.
Metrics metricsOf(const PangoFontDescription* desc)
{
    Metrics m;
    // The default map belongs to Pango and must not be released here; the context and the metrics
    // are ours to unref.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFontMetrics* fm = pango_context_get_metrics(ctx, desc, nullptr);
    if (fm) {
        m.ascent = double(pango_font_metrics_get_ascent(fm)) / PANGO_SCALE;
        m.descent = double(pango_font_metrics_get_descent(fm)) / PANGO_SCALE;
        m.underlinePos = double(pango_font_metrics_get_underline_position(fm)) / PANGO_SCALE;
        m.underlineThickness = double(pango_font_metrics_get_underline_thickness(fm)) / PANGO_SCALE;
        pango_font_metrics_unref(fm);
    }
    g_object_unref(ctx);
    return m;
}

} // namespace

double Font::underlinePosition() const { return metricsOf(desc_.get()).underlinePos; }
double Font::underlineThickness() const { return metricsOf(desc_.get()).underlineThickness; }
double Font::ascent() const { return metricsOf(desc_.get()).ascent; }
double Font::descent() const { return metricsOf(desc_.get()).descent; }

} // namespace lumora::text
