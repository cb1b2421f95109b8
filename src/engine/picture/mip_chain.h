#pragma once
// The smaller pictures (mip levels) of a square one-byte-per-pixel picture, kept on the CPU
// so that a change to a band of rows (a glyph added to the atlas) recomputes only the rows
// of each level under that band, instead of the whole chain.
#include <vector>

namespace tumble {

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
