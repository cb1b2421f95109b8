// A page has no installed fonts to ask for: it draws with the font the game ships.
#include "engine/text/system_fonts.h"

namespace tumble {

bool find_font_family(const std::string& family, std::filesystem::path&, int&, std::string& error) {
    error = "a page has no system fonts; \"" + family + "\" cannot be looked up (name a file)";
    return false;
}

}  // namespace tumble
