#!/usr/bin/env python3
"""The program must link nothing but the C library: its dynamic section may
name no other shared object (the C++ runtime in particular)."""
import subprocess
import sys

out = subprocess.run(["readelf", "-d", sys.argv[1]], check=True,
                     capture_output=True, text=True).stdout
needed = [line.split("[", 1)[1].split("]", 1)[0]
          for line in out.splitlines() if "(NEEDED)" in line]
if needed != ["libc.so.6"]:
    print(f"needed shared objects: {needed}; expected only libc.so.6")
    sys.exit(1)
print("1 passed, 0 failed")
