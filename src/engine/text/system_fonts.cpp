/*
 * Resolves a family name or fontconfig pattern to a font file and the index of a face in it,
 * turning each failed step into a Font_Error problem.
 */
#include "engine/text/system_fonts.h"

#include <fontconfig/fontconfig.h>

namespace tumble {

Result<Font_Face_File, Font_Error> find_font_family(const std::string& family) {
    if (!FcInit()) return problem(Font_Error::no_font_list, "", "fontconfig could not start");
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern)
        return problem(Font_Error::not_found, "",
                       "\"" + family + "\" is not a font family fontconfig understands");
    // Both substitutions must come before FcFontMatch: they expand aliases such as "sans" and fill
    // in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    Font_Face_File face;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &face.face_index);
            // path points into match's own storage, so it is copied out before match is destroyed.
            face.file = reinterpret_cast<const char*>(path);
            found = true;
        }
        FcPatternDestroy(match);
    }
    if (!found)
        return problem(Font_Error::not_found, "", "no installed font for \"" + family + "\"");
    return face;
}

}  // namespace tumble
