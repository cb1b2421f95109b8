#include "engine/picture/mip_chain.h"

#include <algorithm>

namespace tumble {

Mip_Chain::Mip_Chain(int size) : size_(size) {
    for (int s = size / 2; s >= 1; s /= 2) levels_.emplace_back(static_cast<std::size_t>(s) * s);
    changed_.resize(levels_.size());
}

const std::vector<Mip_Chain::Rows>& Mip_Chain::update(const unsigned char* level0, int first,
                                                      int end) {
    const unsigned char* above = level0;
    int above_size = size_;
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        const int s = above_size / 2;
        // Each row of this level averages two rows of the level above.
        first = first / 2;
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
