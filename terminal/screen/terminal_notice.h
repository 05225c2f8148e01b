// The notice the renderer shows instead of the screen on a terminal too
// small for it: how large the terminal must be and how to leave.
#pragma once

namespace pc::terminal::render {

// Draws the notice, unless the terminal shows it already. Rare, and far
// from the lines an update runs; never inlined, so that its strings are
// not in the update's frame.
[[gnu::cold, gnu::noinline]] void show_notice();

}  // namespace pc::terminal::render
