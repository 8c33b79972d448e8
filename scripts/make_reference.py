#!/usr/bin/env python3
"""Writes docs/reference.md from what `kx imports` prints: every host class, record, constant and
routine a script can use, grouped by subsystem.

    python3 scripts/make_reference.py [KX] [OUT]     (defaults: build/release/bin/kx, docs/reference.md)

`kx imports` prints the declarations in registration order and tags none of them with its
subsystem, so each name is sorted by the rules below; a name no rule knows joins the group of the
name printed before it (registration keeps a subsystem's names together). Every declaration lands
in exactly one group; the script checks that before it writes.
"""

import re
import subprocess
import sys

GROUPS = [
    ("builtins", "Built-in library",
     "Strings, numbers, dates, exceptions and the classes of the runtime library, available to every script."),
    ("framework", "Framework: frame loop, keys, timing, window and timer",
     "Buffer swapping and frame time, keys, the stopwatch, random numbers, picking, the main window's "
     "properties and the interval timer. Event procedures are in docs/events.md."),
    ("fonts", "Bitmap fonts", "Flat text over the scene (docs/fonts.md)."),
    ("math", "Math: vectors, matrices, quaternions, planes", "Angles are in degrees."),
    ("scene", "Scene graph and bodies",
     "Scene objects with hierarchy and transforms, display lists, procedural bodies, the solids and 3D text."),
    ("meshes", "Meshes, surfaces, curves and billboards",
     "Triangle meshes for collision and shadows, drawable and animated meshes, the evaluated surface "
     "(the terrain), curves and their animators, geodesic spheres, billboards."),
    ("renderer", "Renderer: view, drawing, lights, fog and flares",
     "The frame passes (kxDrawScene and its steps), the camera, the view volume, lights, fog, lens "
     "flares, inverse kinematics."),
    ("shading", "Shading assets: materials, textures, state sets, programs",
     "The registries of shared assets and the classes they hold."),
    ("physics", "Physics", "Rigid bodies, masses, joints, geoms and spaces over ODE."),
    ("sound", "Sound", "Sound effects, the primary sound and the media track (docs/sound.md)."),
    ("gl", "OpenGL and GLU",
     "The OpenGL 1.x and GLU entry points by their own names, and the address helpers that hand a "
     "script variable to a function that takes an array."),
]

CLASS_RULES = [
    (r"^TPHYS", "physics"),
    (r"^(TSHADER|TRENDERSETTINGS|TTEXTURESETTINGS|TMATERIAL|TTEX|TDYNAMIC|TPROGRAM|TVERTEXPROGRAM|"
     r"TFRAGMENTPROGRAM)", "shading"),
    (r"^(TMESH|TTRIMESH|TVERTEXBUFFERMESH|TANIMESH|TSKINMESH|TEVALUATOR|TEV1D|TBILLBOARD|TGEOSPHERE)", "meshes"),
    (r"^(TOBJ|TDISPLAYLIST|TPOLYLISTS|TBASEBODY|TBODY|TSPHERE|TBOX|TCONE|TROTATION|THEDRON|TTOROID|TPIPE|"
     r"TPLANE|TGEAR|TPARAMETER|TPLANAR|TNGON|TEXTRUSION|THEIGHTFIELD|TGLTEXT)$", "scene"),
    (r"^(TOBJECT|TPERSISTENT|TCOMPONENT|TSTRINGS|TSTRINGLIST|TSTREAM|THANDLESTREAM|TFILESTREAM)$", "builtins"),
]

ROUTINE_RULES = [
    (r"^(gl|glu)[A-Z]|^Addr", "gl"),
    (r"^Phys", "physics"),
    (r"^Sound", "sound"),
    (r"^(Font|Write)$|^Font", "fonts"),
    (r"^(Form[A-Z]|SetCaption$|Timer[A-Z])", "framework"),
    (r"^(WriteLn|ProcessMessages|DisableAutoProcess|EnableAutoProcess|Terminate|SwapBuffers|KeyDown|"
     r"KeyPressed|StartTimer|QueryTimer|LastFrameTime|Delay|SetRandSeed|Random|RandInt|"
     r"ChangeDisplaySettings|ResetDisplaySettings|ResourceFile|NearestObjAt)$", "framework"),
    (r"^(kxPower)$", "math"),
    (r"^(kx|View|Frustum|PointInFrustum|SphereInFrustum|AABBInFrustum|Light|Fog|BindLight|BindSpotLight|"
     r"BindView|GetObj$|ShowObj|HideObj|IK)", "renderer"),
    (r"^(New|Remove(Material|RenderSettings|TextureSettings|VertexProgram|FragmentProgram|Texture)$|"
     r"Get(Material|RenderSettings|TextureSettings|VertexProgram|FragmentProgram|Texture)Index$|BuildTexture3D|"
     r"UpdateDynamicTextures|PointIsOccluded|RectIsOccluded|[SG]et[VF]PEnvParam|SetProgramMatrix|"
     r"BindProgramMatrix|GetProgramMatrix|Update[VF]PEnvParams)", "shading"),
    (r"^ObjCopy$", "scene"),
    (r"^(Vector|Vec[234]f$|Matrix|Quaternion|Plane|Color[34]f$|TexCoord[234]f$|TriNormal|[vtc][234]?feq$|"
     r"feq$|veq$|qeq$|RandomInitialize|RandomInt|RandomFloat|NearZero|ArcCos$|ArcSin$|ArcTan2$|BinComb|f2s$|"
     r"RGBA$|AxisRotation|ClassifySphere|Vector$)", "math"),
]

TYPE_RULES = [
    (r"^TPHYS", "physics"),
    (r"^(TVEC|TQUAT|TCOLOR|TTEXCOORD|TMAT4F|TTRIINDICES)", "math"),
    (r"^(TSHADOWSTATE|TBEFOREDRAW|TAFTERDRAW|TCYCLECALLBACK)", "scene"),
    (r"^(TANIMATIONCALLBACK)", "meshes"),
    (r"^(TPOLYSTIPPLEMASK|TMATERIAL|TPROGRAM)", "shading"),
    (r"^(TPOINT|TRECT|TSHIFTSTATE|TMOUSEBUTTON|TCLOSEACTION)", "framework"),
]

CONSTANT_RULES = [(r"^GLU?_", "gl"), (r"^VK_", "framework")]


def classify(name, rules, previous, default):
    for pattern, group in rules:
        if re.search(pattern, name):
            return group
    return previous or default


def parse(text):
    """Splits the imports into (kind, name, declaration text) in printed order."""
    items = []
    lines = text.splitlines()
    section = None
    i = 0
    while i < len(lines):
        line = lines[i]
        if line in ("type", "const"):
            section = line
        elif section == "type" and re.match(r"^  \w+ = class;$", line):
            pass  # forward declaration; the class body follows later
        elif section == "type" and re.match(r"^  \w+ = class\(|^  \w+ = class$", line):
            body = [line]
            while not lines[i].startswith("  end;"):
                i += 1
                body.append(lines[i])
            items.append(("class", line.split()[0], "\n".join(s[2:] for s in body)))
        elif section == "type" and re.match(r"^  \w+ = ", line):
            items.append(("type", line.split()[0], line[2:]))
        elif section == "const" and re.match(r"^  \w+:", line):
            items.append(("const", line.split(":")[0].strip(), line[2:]))
        elif re.match(r"^(function|procedure) ", line):
            section = "routines"
            name = re.match(r"^(?:function|procedure) (\w+)", line).group(1)
            items.append(("routine", name, line))
        i += 1
    return items


def group_items(items):
    grouped = {key: {"class": [], "type": [], "const": [], "routine": []} for key, _, _ in GROUPS}
    previous = {"class": None, "type": None, "const": None, "routine": None}
    rules = {"class": CLASS_RULES, "type": TYPE_RULES, "const": CONSTANT_RULES, "routine": ROUTINE_RULES}
    for kind, name, text in items:
        group = classify(name, rules[kind], previous[kind], "builtins")
        previous[kind] = group
        grouped[group][kind].append((name, text))
    return grouped


def render(grouped, total):
    out = ["# Script reference", "",
           "Every class, record, constant and routine the player registers for scripts, as `kx imports` "
           "prints it, grouped by subsystem. Names are found in any letter case. Generated by "
           "`scripts/make_reference.py` from `kx imports`: do not edit by hand, run it again.", "",
           f"{total} declarations.", ""]
    out.append("| subsystem | classes | types | constants | routines |")
    out.append("| --- | --- | --- | --- | --- |")
    for key, title, _ in GROUPS:
        g = grouped[key]
        anchor = re.sub(r"[^a-z0-9 -]", "", title.lower()).replace(" ", "-")
        out.append(f"| [{title}](#{anchor}) | {len(g['class'])} | {len(g['type'])} | {len(g['const'])} | "
                   f"{len(g['routine'])} |")
    out.append("")
    for key, title, intro in GROUPS:
        g = grouped[key]
        out += [f"## {title}", "", intro, ""]
        if g["type"]:
            out += ["### Types", "", "```pascal"] + [t for _, t in g["type"]] + ["```", ""]
        for name, text in g["class"]:
            out += [f"### {name}", "", "```pascal", text, "```", ""]
        if g["routine"]:
            out += ["### Routines", "", "```pascal"] + [t for _, t in g["routine"]] + ["```", ""]
        if g["const"]:
            out += ["### Constants", "", "```pascal"] + [t for _, t in g["const"]] + ["```", ""]
    return "\n".join(out).rstrip() + "\n"


def main():
    kx = sys.argv[1] if len(sys.argv) > 1 else "build/release/bin/kx"
    target = sys.argv[2] if len(sys.argv) > 2 else "docs/reference.md"
    text = subprocess.run([kx, "imports"], check=True, capture_output=True, text=True).stdout
    items = parse(text)
    grouped = group_items(items)
    placed = sum(len(v) for g in grouped.values() for v in g.values())
    if placed != len(items) or not items:
        sys.exit(f"make_reference: {len(items)} declarations read, {placed} placed")
    with open(target, "w", encoding="utf-8") as f:
        f.write(render(grouped, len(items)))
    print(f"{target}: {len(items)} declarations")


if __name__ == "__main__":
    main()
