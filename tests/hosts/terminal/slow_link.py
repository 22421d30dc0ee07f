#!/usr/bin/env python3
"""slow_link.py BYTES_PER_SECOND COMMAND...: runs COMMAND in a terminal of its own whose output
reaches this terminal at no more than BYTES_PER_SECOND, as over a slow serial line or a congested
connection; keys pass through unhindered. The terminal's size is passed on. Exits with COMMAND's
exit code. Once COMMAND has ended, what it wrote is passed on at full speed."""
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
    rate = int(sys.argv[1])
    command = sys.argv[2:]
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
            wait = started + passed / rate - time.monotonic() if status is None else 0
            readable, _, _ = select.select([sys.stdin, master], [], [], max(wait, 0) + 0.05)
            if sys.stdin in readable:
                os.write(master, os.read(sys.stdin.fileno(), 1024))
            if master in readable and (status is not None or wait <= 0):
                try:
                    data = os.read(master, CHUNK)
                except OSError:
                    break  # the command's terminal has closed
                if not data:
                    break
                os.write(sys.stdout.fileno(), data)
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
