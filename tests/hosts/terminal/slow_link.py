#!/usr/bin/env python3
"""slow_link.py [--late MS] BYTES_PER_SECOND COMMAND...: runs COMMAND in a terminal of its own
whose output reaches this terminal (the one on standard input) at no more than BYTES_PER_SECOND (0: as fast as it comes), as
over a slow serial line or a congested connection; keys, and the terminal's answers, reach COMMAND
MS milliseconds after they were sent (none: at once), as over a link with a long round trip. The
terminal's size is passed on. Exits with COMMAND's exit code. Once COMMAND has ended, what it
wrote is passed on at full speed."""
import fcntl
import os
import pty
import select
import sys
import termios
import time
import tty

CHUNK = 512


def main():
    arguments = sys.argv[1:]
    late = 0.0
    if arguments[0] == "--late":
        late = int(arguments[1]) / 1000
        arguments = arguments[2:]
    rate = int(arguments[0])
    command = arguments[1:]
    typed = []  # (when it may go on, bytes)
    size = fcntl.ioctl(sys.stdin.fileno(), termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(master, termios.TIOCSWINSZ, size)
    saved = termios.tcgetattr(sys.stdin.fileno())
    tty.setraw(sys.stdin.fileno())
    started = time.monotonic()
    passed = 0
    status = None
    try:
        while True:
            # The next chunk may go once the bytes before it have had their time on the line.
            now = time.monotonic()
            wait = started + passed / rate - now if status is None and rate > 0 else 0
            timeout = max(wait, 0) + 0.05
            if typed:
                timeout = min(timeout, max(typed[0][0] - now, 0))
            readable, _, _ = select.select([sys.stdin, master], [], [], timeout)
            if sys.stdin in readable:
                typed.append((time.monotonic() + late, os.read(sys.stdin.fileno(), 1024)))
            while typed and typed[0][0] <= time.monotonic():
                os.write(master, typed.pop(0)[1])
            if master in readable and (status is not None or wait <= 0):
                try:
                    data = os.read(master, CHUNK)
                except OSError:
                    break  # the command's terminal has closed
                if not data:
                    break
                os.write(sys.stdin.fileno(), data)
                passed += len(data)
            if status is None:
                done, status_word = os.waitpid(pid, os.WNOHANG)
                if done:
                    status = status_word
    finally:
        termios.tcsetattr(sys.stdin.fileno(), termios.TCSADRAIN, saved)
    if status is None:
        _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else 0)


main()
