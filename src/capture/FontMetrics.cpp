/*
 * Finds an installed font through fontconfig and reads its descender and cap height, per em, with
 * FreeType. A lookup tries the exact PostScript name first, then the family, then sans-serif. The
 * first answer for each name and family pair, success or failure, is cached under a lock. The
 * public function only scales the cached per-em values by the pixel size.
 */
#include "capture/FontMetrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <memory>
#include <mutex>

namespace {

// Metrics in font units per em, independent of the size asked for.
struct UnitMetrics {
    // The name and file of the face actually opened, which may differ from what was asked for.
    QString postScriptName;
    QString file;
    double descender = 0; // per em, negative
    double capHeight = 0; // per em
};

// Lets unique_ptr release fontconfig patterns on every return path.
struct FcPatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, FcPatternFree>;

// The file and face index of the best match for a pattern element.
std::optional<std::pair<QString, int>> match(const char* object, const QString& value)
{
    // Configuration substitution, then default substitution, must run before FcFontMatch; that is
    // the order fontconfig expects for a match pattern.
    Pattern pattern(FcPatternCreate());
    const QByteArray utf8 = value.toUtf8();
    FcPatternAddString(pattern.get(), object, reinterpret_cast<const FcChar8*>(utf8.constData()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(nullptr, pattern.get(), &result));
    if (!found) return std::nullopt;
    // The comparison is on content, through string_view, not on pointer identity.
    if (object == std::string_view(FC_POSTSCRIPT_NAME)) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(found.get(), FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch
            || QString::fromUtf8(reinterpret_cast<const char*>(name)) != value)
            return std::nullopt; // fontconfig always matches something; only an exact name counts
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    // When the match carries no face index, the index stays 0, the first face in the file.
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
    return std::make_pair(QString::fromUtf8(reinterpret_cast<const char*>(file)), index);
}

// A fresh FreeType library is made per call. The guards are declared library-first, so the face is
// always released before its library.
std::optional<UnitMetrics> readFace(const QString& file, int index)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return std::nullopt;
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryGuard(library, &FT_Done_FreeType);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.toLocal8Bit().constData(), index, &face)) return std::nullopt;
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceGuard(face, &FT_Done_Face);

    // A face that reports no units per em is treated as having 1000.
    const double em = face->units_per_EM ? face->units_per_EM : 1000;
    UnitMetrics m;
    m.file = file;
    if (const char* ps = FT_Get_Postscript_Name(face)) m.postScriptName = QString::fromLatin1(ps);
    m.descender = face->descender / em;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Only OS/2 table version 2 and later carry sCapHeight. Otherwise the fallback loads 'H'
    // unscaled, at one em of 26.6 units, and takes its top bearing.
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0) {
        m.capHeight = os2->sCapHeight / em;
    } else if (!FT_Set_Char_Size(face, 0, FT_F26Dot6(em * 64), 0, 0)
        && !FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) {
        m.capHeight = face->glyph->metrics.horiBearingY / em;
    }
    if (m.capHeight <= 0) m.capHeight = 0.7; // a typical Latin cap height
    return m;
}

// The static cache is shared across callers, so every lookup takes the lock. Font matching and
// file reading therefore run one at a time.
std::optional<UnitMetrics> lookUp(const QString& postScriptName, const QString& family)
{
    static std::mutex lock;
    static std::map<std::pair<QString, QString>, std::optional<UnitMetrics>> cache;
    std::lock_guard guard(lock);
    const auto key = std::make_pair(postScriptName, family);
    // A failure is cached as well, so a missing font is not searched for again for the rest of the
    // process.
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    // An empty family skips the middle step and goes straight to sans-serif.
    auto where = match(FC_POSTSCRIPT_NAME, postScriptName);
    if (!where && !family.isEmpty()) where = match(FC_FAMILY, family);
    if (!where) where = match(FC_FAMILY, QStringLiteral("sans-serif"));
    std::optional<UnitMetrics> metrics = where ? readFace(where->first, where->second) : std::nullopt;
    cache[key] = metrics;
    return metrics;
}

} // namespace

std::optional<FontMetrics> fontMetricsFor(const QString& postScriptName, double pixelSize, const QString& family)
{
    const std::optional<UnitMetrics> unit = lookUp(postScriptName, family);
    if (!unit) return std::nullopt;
    // The per-em values are scaled linearly: a descender of -0.2 em at 16 pixels gives -3.2.
    return FontMetrics{unit->postScriptName, unit->file, unit->descender * pixelSize, unit->capHeight * pixelSize};
}
