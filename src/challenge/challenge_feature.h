#pragma once

// The challenge feature's entries on the game side: the end of a sect challenge stage (the
// live battle's hand-over) and the open rival carousel.

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::challenge {

class RivalCarouselScreen;

void finish_sect_challenge_stage(shell::GameHost& game, bool success);
// The carousel in the `sect_battle_dialog` slot, or null.
RivalCarouselScreen* open_rival_screen(shell::GameHost& game);

}  // namespace veltmar::challenge
