// A text the code builds with a character the shipped font lacks; the comment's 齉 is no
// text, nor is the character literal's.
#include <string>

std::string level_text(int n) {
    char32_t mark = U'齉';
    (void)mark;
    return "第" + std::to_string(n) + "级\n\"麤\"";
}
/* 齉 */ const char* raw = R"(一个"鱻")";
