// The game's executable: everything happens in the shell's start-up.

#include "shell/run_game.h"

int main(int argc, char** argv) {
    return veltmar::shell::run_game(argc, argv);
}
