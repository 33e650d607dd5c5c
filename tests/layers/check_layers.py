#!/usr/bin/env python3
"""Checks the layer rules of the program's sources from what the toolchain says; exits 1 and
names each breach.

usage: check_layers.py <source root> <build folder>               check the build
       check_layers.py --self-test <source root> <build folder>   compile a breach of each rule with
                                                                  its layer's own compile command and
                                                                  check that each one is refused

The layers, from the bottom: include/ and platform/core, the configuration library and the
bindings of the outside libraries, output/image, output/print, output/core, app/core, then the
windows: platform/ui, widgets, status/ui and settings/ui side by side, app/ui. docs/ARCHITECTURE.md
explains them.

What an object file includes is read from the build's own dependency records (`ninja -t deps`):
an include is judged by the file the compiler opened, however the directive was written (a
relative path, a digraph, a comment inside it) and wherever the build folder lies. What an object
uses of the others is read from its symbols (nm): an undefined symbol that only objects of a layer
it may not use define is a breach, as is a reference to the dl family outside the loader, or to
Qt's library and plugin loaders. So a declaration written by hand, an `extern` of another layer's
global or a function's address taken are caught as surely as a call. One rule stays with the
text: a header name that two program folders both use is included by its folder path.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# Trees that are the program's own.
PROGRAM = ("include", "platform", "config_library", "output", "widgets", "app", "status", "settings")
# The outside libraries the program loads; they share only the records of include/ with it, the
# OCR engine links the platform core, and the PDF converter links the image module and the
# platform core.
OUTSIDE = ("hardware_layer", "ocr_engine", "pdf_converter")
CORE = ("platform/core", "output/image", "output/print/core", "output/core", "app/core", "config_library")
WINDOWS = ("platform/ui", "widgets", "status/ui", "app/ui", "settings/ui")
LOADER = "platform/core/DynamicLibrary.cpp"

ABOVE_PLATFORM = "the platform layer is the bottom"
ABOVE_WIDGETS = "the shared widgets depend on the platform's window layer only"
OUTSIDE_WHY = "an outside library shares only the records of include/ with the program"
# (folder of the user, folder it must not use, why)
FORBIDDEN = [
    ("output/core", "app", "the output step depends on nothing of the program above it"),
    ("output/image", "app", "the image module depends on nothing of the program above it"),
    ("output/image", "output/core", "the image module is below the output step"),
    ("output/image", "output/print", "the image module is below printing"),
    ("output/print", "output/core", "printing is below the output step"),
    ("output/print", "app", "printing depends on nothing of the program above it"),
    ("config_library", "output", "the configuration library is below the output step"),
    ("config_library", "app", "the configuration library is below the program"),
    ("config_library", "settings", "the configuration library is below the settings windows"),
    ("widgets", "app", ABOVE_WIDGETS),
    ("widgets", "output", ABOVE_WIDGETS),
    ("widgets", "status", ABOVE_WIDGETS),
    ("widgets", "settings", ABOVE_WIDGETS),
    ("widgets", "config_library", ABOVE_WIDGETS),
    ("status", "app/ui", "the status windows sit below the program's windows"),
    ("status", "settings", "the status windows and the settings windows are side by side"),
    ("settings", "status", "the status windows and the settings windows are side by side"),
    ("settings", "app/ui", "the settings windows sit below the program's windows"),
    ("app/core", "settings", "the program core is below the settings windows"),
] + [("platform", above, ABOVE_PLATFORM) for above in ("config_library", "output", "widgets", "app", "status",
                                                      "settings")] \
  + [(core, window, "a core file uses no window") for core in CORE for window in WINDOWS] \
  + [("hardware_layer", program, OUTSIDE_WHY) for program in PROGRAM if program != "include"] \
  + [("ocr_engine", program, OUTSIDE_WHY) for program in ("config_library", "output", "widgets", "app", "status",
     "settings", "platform/ui")] \
  + [("pdf_converter", program, OUTSIDE_WHY) for program in ("config_library", "output/core", "output/print",
     "widgets", "app", "status", "settings", "platform/ui")]

QT_HEADER = re.compile(r"/qt[56]/|/Qt[A-Z][A-Za-z]*/")
# What loads a library or reaches into one: the dl family (dladdr, which only names the module of
# an address, stays free) and Qt's loaders, by their mangled class names.
DL_FAMILY = {"dlopen", "dlmopen", "dlsym", "dlvsym", "dlclose", "dlerror"}
QT_LOADERS = re.compile(r"(?<!\d)8QLibrary(?!Info)|(?<!\d)13QPluginLoader")
# nm's kinds of a symbol that an object defines for the others.
DEFINED = set("TDBRVWGSCiu")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def within(path, folder):
    return path == folder or path.startswith(folder + "/")


def why_forbidden(user, used):
    for user_folder, used_folder, why in FORBIDDEN:
        if within(user, user_folder) and within(used, used_folder):
            return why
    return None


def inside(root, path):
    """path relative to root when it lies inside it, else None."""
    relative = os.path.relpath(os.path.realpath(path), os.path.realpath(root))
    return None if relative.startswith("..") else relative.replace(os.sep, "/")


def is_program(relative):
    return relative is not None and relative.split("/")[0] in PROGRAM + OUTSIDE


class Build:
    """The objects of a build: each one's source, compile command and target."""

    def __init__(self, root, build):
        self.root = root
        self.build = build = os.path.abspath(build)
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as listing:
            self.entries = json.load(listing)
        self.objects = {}  # object path (absolute) -> source relative to root, or None
        self.commands = {}  # source folder -> (directory, arguments, source)
        targets = {}
        for entry in self.entries:
            args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
            output = args[args.index("-o") + 1]
            obj = os.path.normpath(os.path.join(entry["directory"], output))
            source = inside(root, os.path.join(entry["directory"], entry["file"]))
            self.objects[obj] = source
            if is_program(source):
                self.commands.setdefault(os.path.dirname(source), (entry["directory"], args, entry["file"]))
                targets.setdefault(self.target_of(obj), []).append(os.path.dirname(source))
        # Generated sources (Qt's meta-objects) belong to the folder their target compiles most.
        self.target_folders = {t: max(set(f), key=f.count) for t, f in targets.items()}

    @staticmethod
    def target_of(obj):
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", obj)
        return match.group(1) if match else None

    def folder_of_object(self, obj):
        source = self.objects.get(obj)
        if is_program(source):
            return os.path.dirname(source)
        if source is None or source.startswith(os.path.relpath(self.build, self.root)):
            return self.target_folders.get(self.target_of(obj))
        return None

    def dependencies(self):
        """Each compiled object's dependencies as the build recorded them."""
        listing = subprocess.run(["ninja", "-C", self.build, "-t", "deps"], capture_output=True, text=True,
                                 check=True).stdout
        deps, current = {}, None
        for line in listing.splitlines():
            if not line.strip():
                continue
            if not line.startswith(" "):
                current = os.path.normpath(os.path.join(self.build, line.split(": #deps")[0]))
                deps[current] = []
            elif current is not None:
                deps[current].append(os.path.normpath(os.path.join(self.build, line.strip())))
        return deps


def symbols_of(objects):
    """For each object file: (the symbols it defines, with nm's kind of each, those it leaves
    undefined)."""
    table = {obj: ({}, set()) for obj in objects}
    objects = [obj for obj in objects if os.path.exists(obj)]
    for start in range(0, len(objects), 200):
        run = subprocess.run(["nm", "-P", "-A", *objects[start:start + 200]], capture_output=True, text=True)
        for line in run.stdout.splitlines():
            where, _, rest = line.partition(": ")
            fields = rest.split()
            if len(fields) < 2 or where not in table:
                continue
            name, kind = fields[0], fields[1]
            if kind == "U":
                table[where][1].add(name)
            elif kind in DEFINED:
                table[where][0][name] = kind
    return table


def include_breaches(root, source, deps):
    """The first header of each rule that source's object includes against it."""
    breaches, broken = [], set()
    folder = os.path.dirname(source)
    for dep in deps:
        used = inside(root, dep)
        if used is None:
            if any(within(folder, core) for core in CORE) and QT_HEADER.search(dep) and "qt" not in broken:
                broken.add("qt")
                breaches.append(f"{source}: a core file includes the Qt header {dep}")
            continue
        why = why_forbidden(folder, used) if is_program(used) else None
        if why and why not in broken:
            broken.add(why)
            breaches.append(f"{source}: includes {used}: {why}")
    return breaches


def symbol_breaches(source, undefined, definers):
    breaches, reported = [], set()
    folder = os.path.dirname(source)
    for name in sorted(undefined):
        if (name in DL_FAMILY or QT_LOADERS.search(name)) and source != LOADER:
            if "loads" not in reported:
                reported.add("loads")
                breaches.append(f"{source}: loads a library ({name}); only {LOADER} may")
            continue
        folders = definers.get(name, set())
        reasons = {f: why_forbidden(folder, f) for f in folders if f != folder}
        if folders and all(reasons.get(f) for f in folders):
            used = sorted(folders)[0]
            if used not in reported:
                reported.add(used)
                breaches.append(f"{source}: uses {name} of {used}: {reasons[used]}")
    return breaches


def definers_of(build, table):
    definers = {}
    for obj, (defined, _) in table.items():
        folder = build.folder_of_object(obj)
        if folder is None:
            continue
        for name in defined:
            definers.setdefault(name, set()).add(folder)
    return definers


def program_files(root):
    for top in PROGRAM:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                if name.endswith((".h", ".cpp")):
                    yield inside(root, folder), name


def naming_breaches(root):
    """A plain name that headers of more than one program folder answer to, none of them beside
    the including file: which one the compiler takes depends on the order of the include path."""
    headers = {}
    for folder, name in program_files(root):
        if name.endswith(".h"):
            headers.setdefault(name, set()).add(folder)
    breaches = []
    for folder, name in sorted(program_files(root)):
        with open(os.path.join(root, folder, name), encoding="utf-8", errors="replace") as text:
            for included in INCLUDE.findall(text.read()):
                owners = headers.get(included, set())
                if "/" not in included and len(owners) > 1 and folder not in owners:
                    breaches.append(f'{folder}/{name}: "{included}" names several headers '
                                    f'({", ".join(sorted(owners))}): include it by its folder')
    return breaches


def check(root, build_folder):
    build = Build(root, build_folder)
    deps = build.dependencies()
    table = symbols_of(list(build.objects))
    definers = definers_of(build, table)
    breaches = []
    for obj, source in sorted(build.objects.items(), key=lambda item: item[1] or ""):
        if not is_program(source):
            continue
        breaches += include_breaches(root, source, deps.get(obj, []))
        breaches += symbol_breaches(source, table[obj][1], definers)
    return breaches + naming_breaches(root)


# --- the self-test -----------------------------------------------------------------------------

# Each case: what it breaks, the folder whose compile command builds the probe, the probe's code,
# and the start of the report it must give. In the code {header:F} is the path from the probe's
# folder to a header of folder F, {function:F} and {data:F} the mangled name of a function and of
# a variable that only folder F defines.
BREACHES = [
    ("output/core includes app/core by a digraph", "output/core", '%:include "{header:app/core}"\n',
     "output/core/Probe.cpp: includes app/core/"),
    ("output/core includes app/core with a comment in the directive", "output/core",
     '#include/**/"{header:app/core}"\n', "output/core/Probe.cpp: includes app/core/"),
    ("status/ui includes app/ui by a digraph", "status/ui", '%:include "{header:app/ui}"\n',
     "status/ui/Probe.cpp: includes app/ui/"),
    ("status/ui includes app/ui with a comment in the directive", "status/ui", '#include/**/"{header:app/ui}"\n',
     "status/ui/Probe.cpp: includes app/ui/"),
    ("config_library includes app/core by a digraph", "config_library", '%:include "{header:app/core}"\n',
     "config_library/Probe.cpp: includes app/core/"),
    ("config_library includes output/core with a comment in the directive", "config_library",
     '#include/**/"{header:output/core}"\n', "config_library/Probe.cpp: includes output/core/"),
    ("the hardware layer includes platform/core by a relative path", "hardware_layer",
     '#include "{header:platform/core}"\n', "hardware_layer/Probe.cpp: includes platform/core/"),
    ("a core file declares and calls a function of a window", "output/core",
     'extern void Probe() __asm__("{function:app/ui}");\nvoid ProbeCall() { Probe(); }\n',
     "output/core/Probe.cpp: uses "),
    ("the output step declares and calls a function of app/core", "output/core",
     'extern void Probe() __asm__("{function:app/core}");\nvoid ProbeCall() { Probe(); }\n',
     "output/core/Probe.cpp: uses "),
    ("an extern of another layer's global", "output/image",
     'extern char g_probe __asm__("{data:app/core}");\nchar ProbeRead() { return g_probe; }\n',
     "output/image/Probe.cpp: uses "),
    ("the hardware layer calls a function of the platform core", "hardware_layer",
     'extern void Probe() __asm__("{function:platform/core}");\nvoid ProbeCall() { Probe(); }\n',
     "hardware_layer/Probe.cpp: uses "),
    ("the address of dlopen taken", "app/core", "#include <dlfcn.h>\nauto* g_probe = &dlopen;\n",
     "app/core/Probe.cpp: loads a library (dlopen)"),
    ("dlopen after a string that holds //", "output/core",
     '#include <dlfcn.h>\nvoid* ProbeOpen() { const char* name = "a//b"; return dlopen(name, RTLD_NOW); }\n',
     "output/core/Probe.cpp: loads a library (dlopen)"),
    ("dlsym in an outside library", "ocr_engine",
     '#include <dlfcn.h>\nvoid* ProbeFind(void* h) { return dlsym(h, "f"); }\n',
     "ocr_engine/Probe.cpp: loads a library (dlsym)"),
    ("QLibrary in a window", "settings/ui", "#include <QLibrary>\nbool ProbeLoad(QLibrary& l) { return l.load(); }\n",
     "settings/ui/Probe.cpp: loads a library"),
    ("QPluginLoader in a window", "status/ui",
     "#include <QPluginLoader>\nbool ProbeLoad(QPluginLoader& l) { return l.load(); }\n",
     "status/ui/Probe.cpp: loads a library"),
]

# What the rules allow: each compiles with its folder's command and is reported for nothing.
ALLOWED = [
    ("a status window calls the program core", "status/ui",
     'extern void Probe() __asm__("{function:app/core}");\nvoid ProbeCall() { Probe(); }\n'),
    ("the PDF converter includes the image module", "pdf_converter", '#include "{header:output/image}"\n'),
    ("app/ui includes a settings window and a status window", "app/ui",
     '#include "{header:settings/ui}"\n#include "{header:status/ui}"\n'),
    ("the OCR engine calls the platform core", "ocr_engine",
     'extern void Probe() __asm__("{function:platform/core}");\nvoid ProbeCall() { Probe(); }\n'),
    ("the output step includes the image module and calls it", "output/core",
     '#include "{header:output/image}"\nextern void Probe() __asm__("{function:output/image}");\n'
     'void ProbeCall() { Probe(); }\n'),
    ("a status window includes the program core and the widgets", "status/ui",
     '#include "{header:app/core}"\n#include "{header:widgets}"\n'),
    ("the hardware layer includes the records of include/", "hardware_layer", '#include "Fenrowe.h"\n'),
]

# What the build itself refuses: a file of the folder, compiled with that folder's own command,
# cannot find the header, since only the headers of the libraries a target links are on its path.
COMPILED = [
    ("settings includes the status windows", "settings/ui", '"status/ui/CScannerStatusDlg.h"'),
    ("settings includes a status window by its plain name", "settings/ui", '"CScannerStatusDlg.h"'),
    ("settings includes app/ui", "settings/ui", '"app/ui/CBgrdlg.h"'),
    ("the status windows include settings", "status/ui", '"settings/ui/CSettingDlg.h"'),
    ("the status windows include app/ui", "status/ui", '"CBgrdlg.h"'),
    ("config_library includes app", "config_library", '"app/core/CCfgObject.h"'),
    ("config_library includes output", "config_library", '"output/core/JobOptions.h"'),
    ("the widgets include config_library", "widgets", '"config_library/JobSettings.h"'),
    ("the widgets include app/core", "widgets", '"app/core/CCfgObject.h"'),
    ("the hardware layer includes output/image", "hardware_layer", '"output/image/ImageConvert.h"'),
    ("the hardware layer includes platform/core", "hardware_layer", '"platform/core/ProgramLog.h"'),
    ("output/core includes app/core", "output/core", '"app/core/CCfgObject.h"'),
    ("output/image includes output/core", "output/image", '"output/core/JobOptions.h"'),
    ("printing includes output/core", "output/print/core", '"output/core/JobOptions.h"'),
    ("app/core includes app/ui", "app/core", '"app/ui/CBgrdlg.h"'),
    ("platform/core includes platform/ui", "platform/core", '"platform/ui/Clipboard.h"'),
    ("the OCR engine includes app", "ocr_engine", '"app/core/COCRObject.h"'),
    ("the PDF converter includes output/core", "pdf_converter", '"output/core/JobOptions.h"'),
    ("Qt in platform/core", "platform/core", "<QWidget>"),
    ("Qt in output/core", "output/core", "<QString>"),
    ("Qt in app/core", "app/core", "<QObject>"),
    ("Qt in config_library", "config_library", "<QString>"),
]


class Probe:
    """Compiles a file as if it stood in a folder of the sources, with that folder's command."""

    def __init__(self, root, build, scratch):
        self.root = root
        self.build = build
        self.scratch = scratch
        self.count = 0

    def arguments(self, folder):
        directory, args, source = self.build.commands[folder]
        kept, skip = [], False
        for arg in args:
            if skip:
                skip = False
            elif arg in ("-o", "-MT", "-MF", "-MQ"):
                skip = True
            elif arg not in ("-c", "-MD", "-MMD", "-Werror", source):
                kept.append(arg)
        # Quoted names are searched from the folder, as they would be from a file in it.
        return directory, kept + ["-iquote", os.path.join(self.root, folder)]

    def compile(self, folder, code):
        """(object, its dependencies) or (None, the compiler's messages)."""
        self.count += 1
        source = os.path.join(self.scratch, f"Probe{self.count}.cpp")
        obj, dep = source + ".o", source + ".d"
        with open(source, "w", encoding="utf-8") as out:
            out.write(code)
        directory, args = self.arguments(folder)
        run = subprocess.run(args + ["-c", source, "-o", obj, "-MD", "-MF", dep], cwd=directory,
                             capture_output=True, text=True)
        if run.returncode != 0:
            return None, run.stderr
        with open(dep, encoding="utf-8") as listing:
            text = listing.read().replace("\\\n", " ")
        paths = [p.replace("\\ ", " ") for p in re.split(r"(?<!\\)\s+", text.split(":", 1)[1]) if p]
        return obj, [os.path.normpath(os.path.join(directory, p)) for p in paths]

    def preprocess(self, folder, include):
        source = os.path.join(self.scratch, "Include.cpp")
        with open(source, "w", encoding="utf-8") as out:
            out.write(f"#include {include}\n")
        directory, args = self.arguments(folder)
        return subprocess.run(args + ["-E", "-o", os.devnull, source], cwd=directory, capture_output=True,
                              text=True)


def fill(probe, folder, code, table, definers):
    """The probe's code with its placeholders filled in from the build."""
    def header(used):
        for name in sorted(os.listdir(os.path.join(probe.root, used))):
            if name.endswith(".h"):
                relative = os.path.relpath(os.path.join(probe.root, used, name), os.path.join(probe.root, folder))
                if probe.preprocess(folder, f'"{relative}"').returncode == 0:
                    return relative
        raise LookupError(f"no header of {used} compiles in {folder}")

    def symbol(used, kinds):
        for obj, (defined, _) in sorted(table.items()):
            if probe.build.folder_of_object(obj) != used:
                continue
            for name, kind in sorted(defined.items()):
                if kind in kinds and name.startswith("_Z") and definers.get(name) == {used}:
                    return name
        raise LookupError(f"no symbol of kind {kinds} that only {used} defines")

    def replace(match):
        what, used = match.group(1), match.group(2)
        if what == "header":
            return header(used)
        return symbol(used, "T" if what == "function" else "DBR")

    return re.sub(r"\{(header|function|data):([^}]+)\}", replace, code)


def probe_breaches(probe, folder, code, table, definers):
    obj, deps = probe.compile(folder, fill(probe, folder, code, table, definers))
    if obj is None:
        return None, deps
    source = f"{folder}/Probe.cpp"
    undefined = symbols_of([obj])[obj][1]
    return include_breaches(probe.root, source, deps) + symbol_breaches(source, undefined, definers), ""


def self_test(root, build_folder):
    build = Build(root, build_folder)
    table = symbols_of(list(build.objects))
    definers = definers_of(build, table)
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        probe = Probe(root, build, scratch)
        for what, folder, include in COMPILED:
            run = probe.preprocess(folder, include)
            if run.returncode == 0 or "No such file or directory" not in run.stderr:
                failures.append(f"{what}: expected the header not to be found, the compiler said {run.stderr.strip()!r}")
        for what, folder, code, expected in BREACHES:
            breaches, messages = probe_breaches(probe, folder, code, table, definers)
            if breaches is None:
                failures.append(f"{what}: the probe does not compile: {messages.strip()}")
            elif len(breaches) != 1 or not breaches[0].startswith(expected):
                failures.append(f"{what}: expected {expected!r}, reported {breaches}")
        for what, folder, code in ALLOWED:
            breaches, messages = probe_breaches(probe, folder, code, table, definers)
            if breaches is None:
                failures.append(f"{what}: the probe does not compile: {messages.strip()}")
            elif breaches:
                failures.append(f"{what}: allowed, reported {breaches}")
    for line in failures:
        print(line)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--self-test":
        return self_test(argv[2], argv[3])
    if len(argv) != 3:
        print(__doc__)
        return 2
    breaches = check(argv[1], argv[2])
    for line in breaches:
        print(line)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
