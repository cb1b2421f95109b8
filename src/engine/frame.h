#pragma once
// The order of one frame, written down once. A platform drives frames one at a time with
// Game_Loop::step() (game_loop.h), which never blocks: the platform's events, then focus
// (muted, and paused on the real clock, while the window has none), then the frame's time
// (clamped to max_frame_time), then World::run_frame, then presenting. The desktop runs
// the steps in a loop (run_game_loop); a browser page runs one per display frame.
// World::run_frame does exactly this:
//
//  1. Clocks: frame_time = the frame's duration, since_start += it, frame_count += 1.
//  2. Work posted from other threads (Main_Thread_Queue) runs, in posting order; work
//     posted for a component that is gone by now is dropped. Then the store takes in the
//     commit that ran beside the frame before and tries again, without waiting, to write
//     changes the disk did not take yet (Store::retry).
//  3. Input: queued touch and mouse events become this frame's touches, one step per
//     finger (began, moved or ended; what is queued behind it waits for the next frame);
//     touches that land on a button go to the button and not to the game.
//  4. First-frame steps (on_start) of components that have not had theirs yet.
//  5. Physics: as many fixed steps as the accumulated frame time allows (possibly
//     none, at most max_physics_steps). Each step integrates the rigid bodies
//     (position += velocity * step) and then resumes the sequences waiting for the next
//     physics step. Inside this phase time().delta() is the physics step.
//  6. update() of every active component, in creation order.
//  7. Sequences waiting for the next frame, and those waiting seconds whose time has
//     come (a wait never ends in the frame it began).
//  8. Rendering (the backend draws the scene as it now stands).
//  9. Sequences waiting for the end of the frame.
// 10. Deferred destruction: objects and components destroyed during the frame, and
//     those whose delay has run out, go away; references to them read as gone.
// 11. A requested scene load: every object of the old scene is destroyed, the new scene
//     is built, and its components are created (all objects exist before the first
//     creation step runs); then on_scene_loaded (the window backend's warm-up: the
//     scene's meshes and pictures made, and its states drawn unseen; before the first
//     frame of all, those draws wait for the frames after it, one step a frame).
//
// Components created during a frame get their creation and enable steps at once. Their
// first-frame step comes at the next step 4: in the same frame when they were created
// before it (by posted work at step 2, by a button's handler at step 3), otherwise in the
// next frame (created in a first-frame step, an update, a sequence, a destruction step or
// a scene load). Their first update follows their first-frame step in the same frame.
namespace tumble {
inline constexpr int max_physics_steps = 8;
}
