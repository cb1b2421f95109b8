/*
 * Shrinks pictures by averaging 2 x 2 blocks of bytes. The free functions make one smaller level
 * of a picture of any positive size, while Mip_Chain stores all the smaller levels of a square one
 * and refreshes just a band of rows. Its levels are computed from large to small, since each reads
 * the one written just before it.
 */
#include "engine/picture/mip_chain.h"

#include <algorithm>

namespace tumble {

namespace {

// The channel count a constant, so that the loop over channels unrolls.
template <std::size_t n>
void halve(const unsigned char* pixels, int width, int height, std::vector<unsigned char>& out,
           int& out_width, int& out_height) {
    out_width = std::max(1, width / 2);
    out_height = std::max(1, height / 2);
    // The source pixels must not live in out, because resizing it may move them.
    out.resize(static_cast<std::size_t>(out_width) * out_height * n);
    const std::size_t stride = static_cast<std::size_t>(width) * n;
    for (int y = 0; y < out_height; ++y) {
        // The clamps matter only for a side of one pixel: at height 1, y0 and y1 are both row 0,
        // so that row is averaged with itself.
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        const unsigned char* a = pixels + static_cast<std::size_t>(y0) * stride;
        const unsigned char* b = pixels + static_cast<std::size_t>(y1) * stride;
        unsigned char* o = out.data() + static_cast<std::size_t>(y) * out_width * n;
        for (int x = 0; x < out_width; ++x) {
            const std::size_t x0 = static_cast<std::size_t>(std::min(2 * x, width - 1)) * n;
            const std::size_t x1 = static_cast<std::size_t>(std::min(2 * x + 1, width - 1)) * n;
            // Adding 2 before dividing by 4 rounds to nearest: 10, 10, 11 and 11 sum to 42 and
            // give 11. The sum is done in int, so four bytes of 255 do not overflow.
            for (std::size_t c = 0; c < n; ++c)
                o[n * x + c] = static_cast<unsigned char>(
                    (a[x0 + c] + a[x1 + c] + b[x0 + c] + b[x1 + c] + 2) / 4);
        }
    }
}

}  // namespace

void halve_rgba(const unsigned char* rgba, int width, int height, std::vector<unsigned char>& out,
                int& out_width, int& out_height) {
    halve<4>(rgba, width, height, out, out_width, out_height);
}

void halve_coverage(const unsigned char* coverage, int width, int height,
                    std::vector<unsigned char>& out, int& out_width, int& out_height) {
    halve<1>(coverage, width, height, out, out_width, out_height);
}

Mip_Chain::Mip_Chain(int size) : size_(size) {
    // Size 8 makes levels of 4, 2 and 1 pixels a side; size 1 makes none. They start zeroed, so
    // the first update should cover every row.
    for (int s = size / 2; s >= 1; s /= 2) levels_.emplace_back(static_cast<std::size_t>(s) * s);
    changed_.resize(levels_.size());
}

// The returned reference is to a member that the next update overwrites.
const std::vector<Mip_Chain::Rows>& Mip_Chain::update(const unsigned char* level0, int first,
                                                      int end) {
    const unsigned char* above = level0;
    int above_size = size_;
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        const int s = above_size / 2;
        // Each row of this level averages two rows of the level above.
        first = first / 2;
        // The end rounds up so that a half-covered pair of rows is still recomputed. In a picture
        // of size 8, rows [5, 6) become [2, 3), then [1, 2), then [0, 1).
        end = std::min((end + 1) / 2, s);
        unsigned char* out = levels_[k].data();
        for (int y = first; y < end; ++y) {
            const unsigned char* a = above + static_cast<std::size_t>(2 * y) * above_size;
            const unsigned char* b = a + above_size;
            unsigned char* o = out + static_cast<std::size_t>(y) * s;
            for (int x = 0; x < s; ++x)
                o[x] = static_cast<unsigned char>(
                    (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
        }
        changed_[k] = {first, end};
        above = out;
        above_size = s;
    }
    return changed_;
}

}  // namespace tumble
