#!/usr/bin/env python3
"""Checks that gl_constants.def declares every constant the system GL headers define for the
versions and extensions whose functions scripts call: OpenGL 1.2 to 1.5 and the ARB vertex and
fragment programs, shader objects and the vertex and fragment shaders they create. Prints each
missing name and exits 1 when there is one."""

import re
import sys

GROUPS = ["GL_VERSION_1_2", "GL_VERSION_1_3", "GL_VERSION_1_4", "GL_VERSION_1_5", "GL_ARB_vertex_program",
          "GL_ARB_fragment_program", "GL_ARB_shader_objects", "GL_ARB_vertex_shader", "GL_ARB_fragment_shader"]
DEFINE = re.compile(r"#define (GL_\w+)\s+(0x[0-9A-Fa-f]+|\d+)\s*$")
BLOCK = re.compile(r"#ifndef (GL_VERSION_\d_\d|GL_ARB_\w+)\s*$")


def header_constants(paths):
    """Constant names by the version or extension block that defines them."""
    found = {}
    for path in paths:
        group = None
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                block = BLOCK.match(line)
                if block:
                    group = block.group(1)
                    continue
                define = DEFINE.match(line.rstrip())
                if define and group and define.group(1) != group:
                    found.setdefault(group, set()).add(define.group(1))
    return found


def declared(path):
    with open(path, encoding="utf-8") as f:
        return {line.split()[0] for line in f if line.strip() and not line.startswith(("#", "["))}


def main(argv):
    constants_def, headers = argv[1], argv[2:]
    have = declared(constants_def)
    by_group = header_constants(headers)
    missing = sorted(name for group in GROUPS for name in by_group.get(group, ()) if name not in have)
    for name in missing:
        print(f"{constants_def}: {name} is not declared")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
