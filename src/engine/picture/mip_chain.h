#pragma once
// The smaller pictures (mip levels) of a square one-byte-per-pixel picture, kept on the CPU
// so that a change to a band of rows (a glyph added to the atlas) recomputes only the rows
// of each level under that band, instead of the whole chain.
#include <vector>

namespace tumble {

// The next smaller level of an RGBA picture, as OpenGL sizes it (half, rounded down, at
// least 1): each pixel the rounded mean of the 2 x 2 it covers (an odd last row or column
// joins the one before it). Made on the CPU: the driver's own mipmap generation compiles
// a program on first use (tens of ms on a software renderer) and is slow for every new
// picture after.
void halve_rgba(const unsigned char* rgba, int width, int height, std::vector<unsigned char>& out,
                int& out_width, int& out_height);
// The same for a picture of one byte a pixel (a coverage).
void halve_coverage(const unsigned char* coverage, int width, int height,
                    std::vector<unsigned char>& out, int& out_width, int& out_height);

class Mip_Chain {
  public:
    // Rows [first, end) of one level, changed by the last update.
    struct Rows {
        int first = 0, end = 0;
    };

    // size: the width and height of level 0, a power of two.
    explicit Mip_Chain(int size);
    // Levels 1 and down (level 0 is the caller's picture); level k is size >> k wide.
    int levels() const { return static_cast<int>(levels_.size()) + 1; }
    int size_of(int level) const { return size_ >> level; }
    const unsigned char* pixels(int level) const { return levels_[level - 1].data(); }

    // Recomputes the rows of every smaller level under level-0 rows [first, end) of
    // `level0` (size × size bytes). Returns, for levels 1 and down, the rows that changed.
    const std::vector<Rows>& update(const unsigned char* level0, int first, int end);

  private:
    int size_;
    std::vector<std::vector<unsigned char>> levels_;
    std::vector<Rows> changed_;
};

}  // namespace tumble
