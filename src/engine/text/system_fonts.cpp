#include "engine/text/system_fonts.h"

#include <fontconfig/fontconfig.h>

namespace tumble {

bool find_font_family(const std::string& family, std::filesystem::path& file, int& face_index,
                      std::string& error) {
    if (!FcInit()) {
        error = "fontconfig could not start";
        return false;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) {
        error = "\"" + family + "\" is not a font family fontconfig understands";
        return false;
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    if (match) {
        FcChar8* path = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            file = reinterpret_cast<const char*>(path);
            face_index = index;
            found = true;
        }
        FcPatternDestroy(match);
    }
    if (!found) error = "no installed font for \"" + family + "\"";
    return found;
}

}  // namespace tumble
