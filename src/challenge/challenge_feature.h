#pragma once

// The challenge feature's entries on the game side: the end of a sect challenge stage (the
// live battle's hand-over), the open rival carousel and the challenge page.

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::challenge {

class RivalCarouselScreen;
class ChallengeScreen;
class ChallengeScreenHost;

void finish_sect_challenge_stage(shell::GameHost& game, bool success);
// The carousel in the `sect_battle_dialog` slot, or null.
RivalCarouselScreen* open_rival_screen(shell::GameHost& game);
// The challenge page in the `xuhai_dialog` slot, or null; and the host it was set up with.
ChallengeScreen* open_challenge_page(shell::GameHost& game);
ChallengeScreenHost& challenge_page_host(shell::GameHost& game);

}  // namespace veltmar::challenge
