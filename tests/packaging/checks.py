"""What the packaging check scripts share: the failure they report and how
a script runs the check that its first argument names."""

import sys


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run_checks(commands, usage):
    """commands: {name: (function, number of arguments)}. Prints "ok", or
    "FAIL: ..." and exits 1; a wrong command line exits with the usage."""
    args = sys.argv[1:]
    if not args or args[0] not in commands or len(args) - 1 != commands[args[0]][1]:
        sys.exit(usage)
    try:
        commands[args[0]][0](*args[1:])
    except Failure as e:
        print(f"FAIL: {e}")
        sys.exit(1)
    print("ok")
