#!/usr/bin/env python3
"""A second start in a window on a folder another game holds tells so in a message box and
waits for its button; a quit signal meanwhile ends it (code 1, the folder untouched), as it
ends every other start. Run on a display (scripts/with_virtual_display).

usage: second_start_ends_on_quit.py VELTMAR TEMP_DIR
"""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import time


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    game, temp = argv
    user = os.path.join(temp, "user")
    shutil.rmtree(temp, ignore_errors=True)
    os.makedirs(user)
    # Held as a running game holds it: by its folder.
    held = os.open(user, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
    env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    second = subprocess.Popen([game, "--user-dir", user], env=env, stderr=subprocess.PIPE)
    said = b""
    for line in second.stderr:
        said += line
        if b"[L01]" in line:
            break
    # The box is up once the start has told stderr and not ended: it waits for its button.
    time.sleep(1.0)
    if second.poll() is not None:
        said += second.stderr.read()
        print("the second start ended before its box could wait: %s" % said.decode(),
              file=sys.stderr)
        return 1
    second.send_signal(signal.SIGTERM)
    try:
        code = second.wait(timeout=60)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        print("the second start went on waiting on its box after SIGTERM", file=sys.stderr)
        return 1
    os.close(held)
    if code != 1:
        print("the second start ended with %d, not 1" % code, file=sys.stderr)
        return 1
    if os.listdir(user):
        print("the second start wrote into the folder: %s" % os.listdir(user), file=sys.stderr)
        return 1
    print("the second start ended on SIGTERM with 1")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
