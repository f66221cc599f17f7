#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

typedef struct _PangoFontDescription PangoFontDescription;

namespace lumora::text {

// Symbolic trait bits of a font face: italic 1, bold 2.
enum FontTrait : unsigned { kItalicTrait = 1, kBoldTrait = 2 };

// A member (face) of a font family: its full name and trait mask.
struct FontMember {
    QString name;   // full name, e.g. "DejaVu Sans Bold"
    QString style;  // style name, e.g. "Bold"
    int weight = 400;
    unsigned traits = 0;
};

// A font: one face of a family at a size (in the units of the drawing it is used in).
// Fonts are resolved through fontconfig; a name that names no installed font resolves to the
// system's fallback face, as a font system does.
class Font {
public:
    // `name` may be a full name ("IPAGothic", "DejaVu Sans Bold"), a PostScript name or a family
    // name. Never fails: an unknown name gives the fallback face.
    static Font createWithName(const QString& name, double size);
    // Whether an installed face has this full, PostScript or family name.
    static bool exists(const QString& name);
    // The face of the same family with exactly these traits, or nothing (no synthetic styling).
    std::optional<Font> copyWithSymbolicTraits(unsigned traits) const;

    QString name() const { return fullName_; }
    QString familyName() const { return family_; }
    double size() const { return size_; }
    unsigned traits() const { return traits_; }
    // Underline position below the baseline as a negative y-up offset, and thickness.
    double underlinePosition() const;
    double underlineThickness() const;
    double ascent() const;
    double descent() const;

    // The installed members of a family, ordered by weight then style.
    static std::vector<FontMember> familyMembers(const QString& family);
    static QStringList availableFamilies();
    // The face used when nothing else is asked for (the user font).
    static QString userFontName();

    // Pango description of this face at its size (owned by the font).
    const PangoFontDescription* description() const { return desc_.get(); }

private:
    struct DescDeleter { void operator()(PangoFontDescription* d) const; };
    Font() = default;
    QString fullName_;
    QString family_;
    double size_ = 0;
    int weight_ = 400;
    int slant_ = 0; // fontconfig slant
    unsigned traits_ = 0;
    std::shared_ptr<PangoFontDescription> desc_;
};

} // namespace lumora::text
