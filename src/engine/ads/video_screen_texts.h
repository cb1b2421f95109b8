#pragma once
#include <string>

namespace tumble::ads {

// The words on the simulated video screen. They are the game's, in the player's language
// (the engine has none of its own): the program hands them to the network it makes.
struct Video_Screen_Texts {
    std::string title;         // over the picture
    std::string picture;       // the "video" itself
    std::string skip;          // the skip button
    std::string close;         // the close button
    std::string finished;      // once the video has played to its end
    std::string error;         // once playback has failed
    std::string seconds_left;  // after the seconds still to watch: "<n><seconds_left>"
};

}  // namespace tumble::ads
