#!/usr/bin/env python3
"""The program must link nothing but the C library: its dynamic section may
name no other shared object (the C++ runtime in particular).

linkage.py PROGRAM [C-LIBRARY], the C library's name by default libc.so.6."""
import subprocess
import sys

libc = sys.argv[2] if len(sys.argv) > 2 else "libc.so.6"
out = subprocess.run(["readelf", "-d", sys.argv[1]], check=True,
                     capture_output=True, text=True).stdout
needed = [line.split("[", 1)[1].split("]", 1)[0]
          for line in out.splitlines() if "(NEEDED)" in line]
if needed != [libc]:
    print(f"needed shared objects: {needed}; expected only {libc}")
    sys.exit(1)
print("1 passed, 0 failed")
