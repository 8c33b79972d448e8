#!/usr/bin/env python3
"""Generates the OpenGL script interface from gl_functions.def and gl_constants.def.

Usage: gen_gl_interface.py FUNCTIONS CONSTANTS OUTDIR

Writes into OUTDIR/render/gl/:
  gl_entries.h          entry-point indices and the function-pointer type of every entry point
  gl_entry_table.cpp    entry-point names and their libraries
  gl_api.h              the GL and GLU functions for engine code, called through the entry points
  gl_wrappers.h         the C++ side of every script function (declarations)
  gl_wrappers.cpp       the generated wrappers and address functions
  gl_register_rows.inc  one registration row per script function, in table order
  gl_constant_rows.inc  one registration row per constant
  gl_header_check.inc   compile-time checks of every row against the system GL headers (tests)
"""

import os
import re
import sys

# Integer-like C types that scripts pass as Integer (enumerations, bit fields, handles, sizes).
INTEGER_TYPES = {"GLenum", "GLbitfield", "GLint", "GLuint", "GLsizei", "GLhandleARB", "GLintptr",
                 "GLsizeiptr"}
SCALAR_PASCAL = {"GLfloat": "Single", "GLclampf": "Single", "GLdouble": "Double",
                 "GLclampd": "Double", "GLboolean": "Boolean", "GLbyte": "ShortInt",
                 "GLubyte": "Byte", "GLshort": "SmallInt", "GLushort": "Word"}
# C++ type of a script parameter, by its Pascal type.
CPP_OF_PASCAL = {"Integer": "GLint", "Cardinal": "GLuint", "Single": "GLfloat",
                 "Double": "GLdouble", "Boolean": "bool", "ShortInt": "GLbyte", "Byte": "GLubyte",
                 "SmallInt": "GLshort", "Word": "GLushort", "Char": "char",
                 "String": "std::string"}
GLU_OBJECTS = {"GLUquadric*": "Quadric", "GLUtesselator*": "Tesselator", "GLUnurbs*": "Nurbs"}
PASCAL_RESERVED = {
    "and", "array", "as", "asm", "begin", "case", "class", "const", "constructor", "destructor",
    "div", "do", "downto", "else", "end", "except", "exports", "file", "finalization", "finally",
    "for", "function", "goto", "if", "implementation", "in", "inherited", "initialization",
    "inline", "interface", "is", "label", "library", "mod", "nil", "not", "object", "of", "or",
    "out", "packed", "procedure", "program", "property", "raise", "record", "repeat",
    "resourcestring", "set", "shl", "shr", "string", "then", "threadvar", "to", "try", "type",
    "unit", "until", "uses", "var", "while", "with", "xor"}
POINTER_TAGS = {"nullable", "array", "element", "delete"}
# A pointer parameter of a generated wrapper also names its extent, what GL reads or writes through
# it, in brackets after its name: a count of its elements (a C++ expression over the parameters,
# often a function of gl_extents.h), or [query] for a result whose size GL's parameter name decides
# (gl_query.h). Array pointers are checked when they are drawn; GLU objects are handles.


class TableError(Exception):
    pass


class Param:
    def __init__(self, ctype, name, tag, extent=None):
        self.ctype = ctype
        self.name = name
        self.tag = tag
        self.extent = extent  # None, "query", or a C++ count of pointee elements

    @property
    def pointee(self):
        """The element type a pointer parameter points to ("const void" for untyped data)."""
        return self.ctype[:-1].strip() if self.ctype.endswith("*") else None

    @property
    def is_pointer(self):
        return "*" in self.ctype

    @property
    def glu_object(self):
        return GLU_OBJECTS.get(self.ctype)


class Row:
    """One script function: its kind, C prototype (if any) and Pascal declaration."""

    def __init__(self, group, kind, name, result, params, pascal):
        self.group = group  # the OpenGL version or extension that defines the function
        self.kind = kind  # "plain", "special", "address" or "internal"
        self.name = name
        self.result = result
        self.params = params
        self.pascal = pascal

    @property
    def has_entry(self):
        return self.kind != "address"

    @property
    def library(self):
        return "Glu" if self.name.startswith("glu") else "Gl"


EXTENT_RE = re.compile(r"^(.*?\w)\s*\[(.*)\](.*)$")


def split_params(plist):
    """The parameters of a prototype, split at the commas outside brackets and parentheses."""
    params, depth, current = [], 0, ""
    for c in plist:
        if c in "[(":
            depth += 1
        elif c in "])":
            depth -= 1
        if c == "," and depth == 0:
            params.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        params.append(current.strip())
    return params


def split_type_and_name(text, where):
    extent = None
    m = EXTENT_RE.match(text)
    if m:
        text, extent = m.group(1) + m.group(3), m.group(2).strip()
    words = text.split()
    tag = ""
    if words and words[-1] in POINTER_TAGS:
        tag = words.pop()
    if len(words) < 2:
        raise TableError(f"{where}: parameter '{text}' needs a type and a name")
    name = words[-1]
    ctype = " ".join(words[:-1]).replace(" *", "*")
    if tag and "*" not in ctype:
        raise TableError(f"{where}: '{tag}' on the non-pointer parameter {name}")
    if extent is not None and "*" not in ctype:
        raise TableError(f"{where}: an extent on the non-pointer parameter {name}")
    return Param(ctype, name, tag, extent)


def pascal_type(ctype, where):
    if "*" in ctype or ctype in INTEGER_TYPES:
        return "Integer"
    if ctype in SCALAR_PASCAL:
        return SCALAR_PASCAL[ctype]
    raise TableError(f"{where}: no script type for C type '{ctype}'")


def pascal_name(name, taken):
    result = name[0].upper() + name[1:]
    if result.lower() in PASCAL_RESERVED:
        result = "A" + result
    if result.lower() in taken:
        raise TableError(f"parameter name {result} used twice")
    taken.add(result.lower())
    return result


def mechanical_declaration(name, result, params, where):
    taken = set()
    groups = []  # [names, type]
    for p in params:
        ptype = pascal_type(p.ctype, where)
        pname = pascal_name(p.name, taken)
        if groups and groups[-1][1] == ptype:
            groups[-1][0].append(pname)
        else:
            groups.append([[pname], ptype])
    plist = "; ".join(f"{', '.join(names)}: {ptype}" for names, ptype in groups)
    args = f"({plist})" if plist else ""
    if result == "void":
        return f"procedure {name}{args};"
    return f"function {name}{args}: {pascal_type(result, where)};"


ROW_RE = re.compile(r"^(?:(special|address|internal)\s+)?(.*?)\b(\w+)\s*\((.*)\)\s*;$")


def parse_functions(path):
    rows, group = [], None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            where = f"{os.path.basename(path)}:{number}"
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                group = line.strip("[]")
                continue
            prototype, _, pascal = (part.strip() for part in line.partition("=>"))
            m = ROW_RE.match(prototype)
            if not m or group is None:
                raise TableError(f"{where}: cannot read row '{line}'")
            marker, result, name, plist = m.groups()
            if marker == "address":
                vtype = plist.split(":")[1].strip()
                decl = f"function {name}(var X: {vtype}): Integer;"
                rows.append(Row(group, "address", name, "GLint", [Param(vtype, "x", "")], decl))
                continue
            result = result.strip().replace(" *", "*")
            params = [] if plist.strip() in ("", "void") else [
                split_type_and_name(p, where) for p in split_params(plist)]
            if marker == "internal":
                rows.append(Row(group, "internal", name, result, params, ""))
                continue
            decl = pascal if pascal else mechanical_declaration(name, result, params,
                                                                        where)
            if '"' in decl or "\\" in decl:
                raise TableError(f"{where}: a declaration cannot hold quotes or backslashes")
            row = Row(group, marker or "plain", name, result, params, decl)
            if row.kind == "plain":
                check_extents(row, where)
            rows.append(row)
    names = [r.name for r in rows]
    if len(set(names)) != len(names):
        raise TableError(f"{path}: a function name occurs twice")
    return rows


def check_extents(row, where):
    """Every data pointer of a generated wrapper says how much GL touches through it."""
    queries = 0
    for p in row.params:
        if not p.is_pointer or p.glu_object or p.tag == "array":
            continue
        if p.extent is None:
            raise TableError(f"{where}: {row.name}: pointer {p.name} needs an extent [count] or [query]")
        if p.extent == "query":
            queries += 1
            if p.tag or p.pointee.startswith("const") or p.pointee == "void":
                raise TableError(f"{where}: {row.name}: a query result {p.name} is a typed output")
    if queries > 1 or (queries and row.result != "void"):
        raise TableError(f"{where}: {row.name}: one query result per procedure")


def parse_constants(path):
    constants = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#") or line.startswith("["):
                continue
            parts = line.split()
            if len(parts) != 2:
                raise TableError(f"{os.path.basename(path)}:{number}: expected 'NAME VALUE'")
            constants.append((parts[0], parts[1]))
    if len({n for n, _ in constants}) != len(constants):
        raise TableError(f"{path}: a constant name occurs twice")
    return constants


# ---- script-side signatures ------------------------------------------------------------------

PARAM_RE = re.compile(r"^(var\s+|const\s+)?(.*)$")


def script_params(decl):
    """(mode, name, pascal type) of every parameter of a Pascal declaration."""
    m = re.match(r"^\s*(?:function|procedure)\s+\w+\s*(?:\((.*)\))?", decl)
    body = m.group(1) or ""
    out = []
    for group in filter(None, (g.strip() for g in body.split(";"))):
        gm = PARAM_RE.match(group)
        mode = (gm.group(1) or "").strip()
        names, ptype = gm.group(2).split(":")
        for n in names.split(","):
            out.append((mode, n.strip(), ptype.strip()))
    return out


def script_result(decl):
    m = re.search(r"\)\s*:\s*(\w+)\s*;?\s*$", decl) or re.search(r"^\s*function\s+\w+\s*:\s*(\w+)",
                                                                  decl)
    return m.group(1) if m else None


def cpp_param(mode, ptype):
    if ptype.startswith("array of "):
        return f"std::span<const {CPP_OF_PASCAL[ptype[len('array of '):]]}>"
    cpp = CPP_OF_PASCAL[ptype]
    if mode == "var":
        return f"{cpp}&"
    if cpp == "std::string":
        return "const std::string&"
    return cpp


def cpp_result(decl):
    r = script_result(decl)
    return "void" if r is None else CPP_OF_PASCAL[r]


def wrapper_name(row):
    return f"w_{row.name}"


def wrapper_signature(row):
    if row.kind == "address":
        vtype = CPP_OF_PASCAL[row.params[0].ctype]
        return f"GLint {wrapper_name(row)}(script::VarAddress<{vtype}>& x)"
    script = script_params(row.pascal)
    # Plain wrappers keep the entry point's own parameter names; the others their script names.
    names = ([p.name for p in row.params] if row.kind == "plain"
             else [pname[0].lower() + pname[1:] for _, pname, _ in script])
    params = ", ".join(f"{cpp_param(mode, ptype)} {name}"
                       for (mode, _, ptype), name in zip(script, names))
    return f"{cpp_result(row.pascal)} {wrapper_name(row)}({params})"


def entry_type(row):
    args = ", ".join(p.ctype for p in row.params)
    return f"{row.result} (GLAPIENTRY*)({args})"


# ---- wrapper bodies ------------------------------------------------------------------------

def zero_result(row):
    cpp = cpp_result(row.pascal)
    if cpp == "void":
        return "return;"
    return "return false;" if cpp == "bool" else "return 0;"


def argument_expression(param, local):
    if param.is_pointer:
        return f"{local}Ptr"
    if param.ctype == "GLboolean":
        return f"static_cast<GLboolean>({local} ? GL_TRUE : GL_FALSE)"
    if param.ctype in INTEGER_TYPES and param.ctype != "GLint":
        return f"static_cast<{param.ctype}>({local})"
    return local


def pointer_read(param, local, number):
    kind = param.glu_object
    head = f"{number}, \"{param.name}\", {local}"
    if kind:
        return f"args.object<{param.ctype}>({head}, HandleKind::{kind})"
    if param.tag == "array":
        return f"args.arrayOffset<{param.ctype}>({head})"
    method = {"": "data", "nullable": "nullable", "element": "elementOffset"}[param.tag]
    return f"args.{method}<{param.ctype}>({head}, extentOf<{param.pointee}>({param.extent}))"


def call_expression(row, call):
    if row.result == "void":
        return f"{call};"
    if row.result == "GLboolean":
        return f"return {call} != GL_FALSE;"
    if row.result in GLU_OBJECTS:
        return f"return newHandle(HandleKind::{GLU_OBJECTS[row.result]}, {call});"
    if row.result in INTEGER_TYPES:
        return f"return static_cast<GLint>({call});"
    raise TableError(f"{row.name}: no generated wrapper for result type {row.result}")


def plain_wrapper(row):
    locals_ = [p.name for p in row.params]
    lines = [f"{wrapper_signature(row)} {{",
             f"    const auto entry = entryPoint<Fn_{row.name}>(Entry::{row.name});",
             f"    if (entry == nullptr) {zero_result(row)}"]
    pointers = [(p, l, i + 1) for i, (p, l) in enumerate(zip(row.params, locals_)) if p.is_pointer]
    query = next(((p, l, n) for p, l, n in pointers if p.extent == "query"), None)
    if pointers:
        lines.append(f"    PointerArgs args(\"{row.name}\");")
        for p, l, n in pointers:
            if p.extent != "query":
                lines.append(f"    const auto {l}Ptr = {pointer_read(p, l, n)};")
    call = f"entry({', '.join(argument_expression(p, l) for p, l in zip(row.params, locals_))})"
    if query:
        p, l, n = query
        lines.append(f"    queryInto<{p.pointee}>(args, {n}, \"{p.name}\", {l}, [&]({p.ctype} {l}Ptr) {{ {call}; }});")
    else:
        lines.append("    " + call_expression(row, call))
    for p, l in zip(row.params, locals_):
        if p.tag == "delete":
            lines.append(f"    releaseHandle({l});")
    lines.append("}")
    return "\n".join(lines)


def address_wrapper(row):
    return (f"{wrapper_signature(row)} {{\n"
            f"    return scriptAddressOf(x.address, \"{row.name}\");\n}}")


# ---- output files -----------------------------------------------------------------------------

BANNER = "// Generated by src/render/gl/gen_gl_interface.py from {src}. Do not edit.\n"


def write(path, text):
    # Unchanged outputs keep their time stamps, so a table edit rebuilds only what it touches.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def gl_entries_h(rows):
    entries = [r for r in rows if r.has_entry]
    out = [BANNER.format(src="gl_functions.def"), "#pragma once\n",
           "#include <GL/gl.h>", "#include <GL/glext.h>", "#include <GL/glu.h>\n",
           "namespace kx::render::gl {\n",
           "// Index of every entry point in the table, in table order.",
           "enum class Entry : int {"]
    out += [f"    {r.name}," for r in entries]
    out += ["};", f"inline constexpr int kEntryCount = {len(entries)};\n"]
    out += [f"using Fn_{r.name} = {entry_type(r)};" for r in entries]
    out += ["\n}  // namespace kx::render::gl\n"]
    return "\n".join(out)


def gl_entry_table_cpp(rows):
    entries = [r for r in rows if r.has_entry]
    out = [BANNER.format(src="gl_functions.def"), '#include "render/gl/gl_entry_table.h"\n',
           "namespace kx::render::gl {\n",
           "const EntryInfo kEntries[kEntryCount] = {"]
    out += [f'    {{"{r.name}", Library::{r.library}}},' for r in entries]
    out += ["};\n", "}  // namespace kx::render::gl\n"]
    return "\n".join(out)


def gl_api_h(rows):
    """Engine-side calls: the GL and GLU functions under their own names, through the table."""
    out = [BANNER.format(src="gl_functions.def"),
           "// The OpenGL and GLU functions for engine code, called through the resolved entry points:",
           "// the engine links neither library, and a missing entry point does nothing (returning 0).",
           "// Call them as gl::glBegin(...); the names hide the global ones inside namespace",
           "// kx::render::gl, and `kx::gl` names that namespace everywhere else.",
           "#pragma once\n", '#include "render/gl/gl_entry_points.h"\n',
           "namespace kx::render::gl {\n"]
    for r in (r for r in rows if r.has_entry):
        params = ", ".join(f"{p.ctype} {p.name}" for p in r.params)
        args = ", ".join(p.name for p in r.params)
        call = f"entryPoint<Fn_{r.name}>(Entry::{r.name})"
        if r.result == "void":
            body = f"if (const auto f = {call}) f({args});"
        else:
            body = f"if (const auto f = {call}) return f({args}); return {{}};"
        out.append(f"inline {r.result} {r.name}({params}) {{ {body} }}")
    out += ["\n}  // namespace kx::render::gl\n", "namespace kx {", "namespace gl = render::gl;",
            "}  // namespace kx\n"]
    return "\n".join(out)


def with_banners(rows, line_of):
    """The lines of every row, with a banner line before each group."""
    out, group = [], None
    for r in rows:
        if r.group != group:
            group = r.group
            out.append(f"\n// ---- {group}")
        out.append(line_of(r))
    return out


def script_rows(rows):
    return [r for r in rows if r.kind != "internal"]


def gl_wrappers_h(rows):
    rows = script_rows(rows)
    out = [BANNER.format(src="gl_functions.def"),
           "// The C++ side of every OpenGL and GLU script function, in registration order.",
           "// Pointer parameters are script addresses or handles (32-bit integers).",
           "#pragma once\n", "#include <GL/gl.h>\n", "#include <span>", "#include <string>\n",
           '#include "script/bridge/marshal.h"\n',
           "namespace kx::render::gl {\n"]
    out += with_banners(rows, lambda r: f"{wrapper_signature(r)};")
    out += ["\n}  // namespace kx::render::gl\n"]
    return "\n".join(out)


def gl_wrappers_cpp(rows):
    out = [BANNER.format(src="gl_functions.def"), '#include "render/gl/gl_wrappers.h"\n',
           '#include "render/gl/gl_entries.h"', '#include "render/gl/gl_entry_points.h"',
           '#include "render/gl/gl_extents.h"', '#include "render/gl/gl_handles.h"',
           '#include "render/gl/gl_pointers.h"', '#include "render/gl/gl_query.h"\n',
           "namespace kx::render::gl {\n"]
    for r in rows:
        if r.kind == "plain":
            out += [plain_wrapper(r), ""]
        elif r.kind == "address":
            out += [address_wrapper(r), ""]
    out += ["}  // namespace kx::render::gl\n"]
    return "\n".join(out)


def register_rows(rows):
    rows = script_rows(rows)
    out = [BANNER.format(src="gl_functions.def").rstrip()]
    out += with_banners(rows, lambda r: f'reg.function("{r.name}", &{wrapper_name(r)}, "{r.pascal}");')
    return "\n".join(out) + "\n"


def constant_value(value):
    if re.fullmatch(r"0[xX][0-9A-Fa-f]+|\d+", value):
        number = int(value, 0)
        if number > 0xFFFFFFFF:
            raise TableError(f"constant value {value} does not fit 32 bits")
        # Bit masks such as GL_CLIENT_ALL_ATTRIB_BITS keep their bit pattern as an Integer.
        return str(number - (1 << 32) if number >= (1 << 31) else number)
    float(value)  # raises for anything that is not a number
    return value


def constant_rows(constants):
    out = [BANNER.format(src="gl_constants.def").rstrip()]
    for name, value in constants:
        v = constant_value(value)
        if "." in v or "e" in v.lower():
            out.append(f'reg.constant("{name}", {v});')
        else:
            out.append(f'reg.constant("{name}", std::int32_t{{{v}}});')
    return "\n".join(out) + "\n"


def header_check(rows, constants):
    out = [BANNER.format(src="gl_functions.def and gl_constants.def").rstrip(),
           "// Needs <GL/gl.h>, <GL/glext.h> (with GL_GLEXT_PROTOTYPES), <GL/glu.h>,",
           "// <type_traits> and \"render/gl/gl_entries.h\".\n"]
    for r in rows:
        if r.has_entry:
            out.append(f"static_assert(std::is_same_v<kx::render::gl::Fn_{r.name}, "
                       f"decltype(&::{r.name})>, \"{r.name}\");")
    for name, value in constants:
        v = constant_value(value)
        if "." in v or "e" in v.lower():
            out.append(f"static_assert({name} == {v}, \"{name}\");")
        else:
            out.append(f"static_assert(static_cast<std::int32_t>(static_cast<std::uint32_t>"
                       f"({name})) == std::int32_t{{{v}}}, \"{name}\");")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    try:
        rows = parse_functions(argv[1])
        constants = parse_constants(argv[2])
        outdir = os.path.join(argv[3], "render", "gl")
        os.makedirs(outdir, exist_ok=True)
        files = {
            "gl_entries.h": gl_entries_h(rows),
            "gl_entry_table.cpp": gl_entry_table_cpp(rows),
            "gl_api.h": gl_api_h(rows),
            "gl_wrappers.h": gl_wrappers_h(rows),
            "gl_wrappers.cpp": gl_wrappers_cpp(rows),
            "gl_register_rows.inc": register_rows(rows),
            "gl_constant_rows.inc": constant_rows(constants),
            "gl_header_check.inc": header_check(rows, constants),
        }
    except (TableError, KeyError, ValueError) as error:
        sys.stderr.write(f"gen_gl_interface: {error}\n")
        return 1
    for name, text in files.items():
        write(os.path.join(outdir, name), text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
