#pragma once
// The game's sounds, synthesised when first heard (no audio files in the game).
//   "knock"     a wooden-fish knock: short, bright and woody
//   "calm_tune" a calm pentatonic background tune that loops without a seam
//   "ring_hit"  an axe biting into a ring: crisp, high, over in a tenth of a second
//   "sign_hit"  an axe striking a sign: a small bell, lower and longer
#include <string>
#include <vector>

#include "engine/services.h"

namespace tumble {

// The clip of that name (made once, then shared), or null for an unknown name.
Audio_Clip synth_clip(const std::string& name);
std::vector<std::string> synth_clip_names();

}  // namespace tumble
