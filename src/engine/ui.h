#pragma once
// Screen space of the game's user interface, and the user-interface pass of the frame.
//
// Screen texts, sprites and buttons are placed in reference pixels of a 540 x 960
// portrait screen, origin bottom-left, y up. The real drawable is letterboxed: the
// reference screen is scaled to fit inside it, centred, at its own aspect. The renderer
// draws with this mapping and the button hit test reads touches through it.
#include "engine/math.h"

namespace tumble {

class World;

inline constexpr float reference_width = 540;
inline constexpr float reference_height = 960;

// Where the reference screen lies inside a drawable of w x h pixels.
struct Screen_Mapping {
    float scale = 1;                     // drawable pixels per reference pixel
    Vector2 offset{0, 0};                // drawable pixel of the reference origin
    int viewport[4] = {0, 0, 540, 960};  // x, y, width, height in drawable pixels

    static Screen_Mapping fit(int w, int h);
    Vector2 to_reference(Vector2 drawable_pixel) const { return (drawable_pixel - offset) / scale; }
    Vector2 to_drawable(Vector2 reference_pixel) const { return reference_pixel * scale + offset; }
    // The diagonal, in drawable pixels, of the view the player sees (the bars left out):
    // drags are measured against it, so a gesture does the same in every window.
    float view_diagonal() const;
};

// Touches that begin on an active, interactable Button press it and are claimed from the
// game's touches until they end; the end releases the button (a click when it ends
// inside). Called by the world right after the frame's input is sampled.
void route_touches_to_buttons(World& world);

}  // namespace tumble
