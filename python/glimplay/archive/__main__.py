"""python3 -m glimplay.archive: the same program as glimplay-archive."""
import sys

from .cli import main

if __name__ == "__main__":  # not when a spawned worker process imports it again
    sys.exit(main())
