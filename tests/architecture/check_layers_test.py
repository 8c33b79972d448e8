#!/usr/bin/env python3
"""The include-rule checker finds what it must and nothing else, on a small tree of its own."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import check_layers  # noqa: E402

FILES = {
    "script/exec.h": "",
    "math/vector.h": '#include "core/log.h"\n',
    "math/register_math.cpp": '#include "script/exec.h"\n',
    "scene/obj.cpp": '#include "render/gl/gl_api.h"\n#include "math/vector.h"\n#include <GL/gl.h>\n',
    "render/gl/gl_api.h": "",
    "render/gl/gl_wrappers.h": "",
    "core/log.h": "",
    # the violations
    "math/bad.cpp": '#include "script/exec.h"\n#include <GL/gl.h>\n',
    "scene/bad.cpp": '#include "render/gl/gl_wrappers.h"\n',
    "core/bad.h": '#include "math/vector.h"\n',
}

with tempfile.TemporaryDirectory() as src:
    for path, text in FILES.items():
        os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(src, path), "w") as f:
            f.write(text)
    found = sorted(line.split(":")[0] for line in check_layers.violations(src))
    expected = ["src/core/bad.h", "src/math/bad.cpp", "src/math/bad.cpp", "src/scene/bad.cpp"]
    if found != expected:
        print("found", found, "expected", expected)
        sys.exit(1)
