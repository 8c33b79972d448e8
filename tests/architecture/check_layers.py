#!/usr/bin/env python3
"""Checks the include rule of the source tree: every subsystem includes only the floors below it,
and engine code never includes the script layer; only a subsystem's register_*.{h,cpp} files see
both the engine and the script bridge. Prints every violation and exits 1 when there is one."""

import os
import re
import sys

# Folder of a file -> the folders of ours it may include (besides its own). The OpenGL script
# interface (render/gl) is script-facing by nature, apart from the engine's call layer below it.
ENGINE_GL = "render/gl:api"
ALLOWED = {
    "core": set(),
    "package": {"core"},
    "math": {"core"},
    "script": {"core"},
    "compiler": {"core", "script"},
    ENGINE_GL: {"core"},
    "render/gl": {"core", "script", ENGINE_GL},
    "scene": {"core", "math", "mesh", ENGINE_GL},
    "mesh": {"core", "math", "scene", ENGINE_GL},
    "render": {"core", "math", "scene", "mesh", ENGINE_GL},
    "physics": {"core", "math", "scene", "mesh"},
    "sound": {"core", "math"},
}
# System headers a layer must not include: only the host talks to the window system, and only the
# drawing layers see OpenGL's headers (they call it through render/gl's entry points).
NO_GL = ("GL/", "SDL")
FORBIDDEN_SYSTEM = {
    "core": NO_GL, "package": NO_GL, "math": NO_GL, "script": NO_GL, "compiler": NO_GL,
    "physics": NO_GL, "sound": NO_GL,
    ENGINE_GL: ("SDL",), "render/gl": ("SDL",), "scene": ("SDL",), "mesh": ("SDL",), "render": ("SDL",),
}
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
# Files of render/gl that engine code calls: the entry points, the generated gl_api.h, the
# capabilities and texturing switched off unit by unit.
GL_API_FILES = {"gl_entry_points.h", "gl_entry_points.cpp", "gl_entry_table.h", "gl_entries.h", "gl_api.h",
                "gl_capabilities.h", "gl_capabilities.cpp", "texturing_off.h", "texturing_off.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of_source(relative):
    """The layer of a file under src/, or None for folders the rule leaves alone (host)."""
    folder, name = os.path.split(relative)
    if folder == "render/gl" and name in GL_API_FILES:
        return ENGINE_GL
    return folder if folder in ALLOWED else None


def layer_of_include(path):
    folder, name = os.path.split(path)
    if folder == "render/gl" and name in GL_API_FILES:
        return ENGINE_GL
    return folder


def violations(src):
    found = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            relative = os.path.relpath(os.path.join(root, name), src)
            layer = layer_of_source(relative)
            if layer is None:
                continue
            allowed = ALLOWED[layer] | {layer}
            if name.startswith("register_"):
                allowed = allowed | {"script"}
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    system = SYSTEM_INCLUDE.match(line)
                    if system and system.group(1).startswith(FORBIDDEN_SYSTEM[layer]):
                        found.append(f"src/{relative}:{number}: {layer} must not include <{system.group(1)}>")
                        continue
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target = layer_of_include(m.group(1))
                    top = target.split("/")[0]
                    if not os.path.isdir(os.path.join(src, top)):
                        continue  # a system or generated header outside our tree
                    if target not in allowed and (target in ALLOWED or top not in allowed):
                        found.append(f"src/{relative}:{number}: {layer} must not include {m.group(1)}")
    return found


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    problems = violations(src)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
