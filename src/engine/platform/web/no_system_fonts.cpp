// A page has no installed fonts to ask for: it draws with the font the game ships.
#include "engine/text/system_fonts.h"

namespace tumble {

Result<Font_Face_File, Font_Error> find_font_family(const std::string& family) {
    return problem(
        Font_Error::no_font_list, "",
        "a page has no system fonts; \"" + family + "\" cannot be looked up (name a file)");
}

}  // namespace tumble
