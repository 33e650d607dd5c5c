#!/usr/bin/env python3
"""Checks the layer rules of the program's sources; exits 1 and names each breach.

usage: check_layers.py <source root> [<compile_commands.json>]   check the tree
       check_layers.py --self-test <compile_commands.json>       break each rule: in a scratch tree
                                                                 for the checker, with each layer's
                                                                 own compile command for the build

The layers, from the bottom: include/ and platform/core, the configuration library and the
bindings of the outside libraries, output/image, output/print, output/core, app/core, then the
windows: platform/ui, widgets, status/ui and settings/ui side by side, app/ui. The status
windows (status/ui) sit above the program core like every window. docs/ARCHITECTURE.md
explains the layers.

An include is resolved as the compiler resolves it: a quoted name against the including file's
folder first, then along the include path. The include path of each folder is read from the
build's compile commands when they are given; without them every folder gets DEFAULT_PATH. A
folder reached through a link (the build's trees of public headers) counts as the folder linked to.

The build enforces most rules itself: each library's target puts only its own headers and those
of the libraries it links on its users' include path, so a header of a layer above is not found.
The checker keeps what the compiler cannot see: a relative path out of the layer, a plain name
found beside the including file, dynamic loading.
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
# OCR engine links the platform core (its files are written as the program's are), and the PDF
# converter links the image module and the platform core.
OUTSIDE = ("hardware_layer", "ocr_engine", "pdf_converter")
CORE = ("platform/core", "output/image", "output/print/core", "output/core", "app/core", "config_library")
WINDOWS = ("platform/ui", "widgets", "status/ui", "app/ui", "settings/ui")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
LOADER = "platform/core/DynamicLibrary.cpp"
UNCHECKED = ("tests", "bench", "fuzz")
DEFAULT_PATH = ("include", ".", "platform/core", "platform/ui", "config_library", "output/core",
                "output/print/core", "widgets", "status/ui", "app/core", "app/ui", "settings/ui")

ABOVE_PLATFORM = "the platform layer is the bottom"
ABOVE_WIDGETS = "the shared widgets depend on the platform's window layer only"
OUTSIDE_WHY = "an outside library shares only the records of include/ with the program"
# (folder of the including file, folder it must not include, why)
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
  + [(core, window, "a core file includes no window header") for core in CORE for window in WINDOWS] \
  + [("hardware_layer", program, OUTSIDE_WHY) for program in PROGRAM if program != "include"] \
  + [("ocr_engine", program, OUTSIDE_WHY) for program in ("config_library", "output", "widgets", "app", "status",
     "settings", "platform/ui")] \
  + [("pdf_converter", program, OUTSIDE_WHY) for program in ("config_library", "output/core", "output/print",
     "widgets", "app", "status", "settings", "platform/ui")]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r"^Q[A-Za-z0-9]*$|^Qt[A-Za-z]*/")
# What loads a library or reaches into one: the dl family (dladdr, which only names the module
# of an address, stays free) and Qt's loaders.
DYNAMIC_LOADING = re.compile(r"\bdl(open|mopen|sym|vsym|close|error)\s*\(|\bQLibrary\b|\bQPluginLoader\b")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def within(path, folder):
    return folder == "." or path == folder or path.startswith(folder + "/")


def sources(root):
    for top in os.listdir(root):
        if not os.path.isdir(os.path.join(root, top)) or top.startswith(".") or top.startswith("build"):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def include_paths(root, commands):
    """Each compiled folder's include path (root-relative, in order) from the compile commands."""
    paths = {}
    real_root = os.path.realpath(root)
    for entry in commands:
        source = os.path.relpath(os.path.realpath(os.path.join(entry["directory"], entry["file"])), real_root)
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        folder_path = paths.setdefault(os.path.dirname(source), [])
        for index, arg in enumerate(args):
            if not arg.startswith(("-I", "-iquote")):
                continue
            value = arg[2:] if arg.startswith("-I") else arg[len("-iquote"):]
            value = value or (args[index + 1] if index + 1 < len(args) else "")
            folder = os.path.relpath(os.path.realpath(os.path.join(entry["directory"], value)), real_root)
            if not folder.startswith("..") and folder not in folder_path:
                folder_path.append(folder.replace(os.sep, "/"))
    return paths


def path_of(includer, paths):
    """The include path of a file: its folder's, else that of the nearest compiled folder above."""
    folder = os.path.dirname(includer)
    while True:
        if folder in paths:
            return paths[folder]
        if not folder:
            return DEFAULT_PATH
        folder = os.path.dirname(folder)


def resolve(root, includer, name, paths):
    """The files a quoted include can name: beside the includer, else every hit along the path."""
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
    if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
        return [beside.replace(os.sep, "/")]
    hits = []
    for folder in path_of(includer, paths):
        found = os.path.join(root, folder, name)
        target = os.path.relpath(os.path.realpath(found), os.path.realpath(root)).replace(os.sep, "/")
        if not target.startswith("..") and os.path.isfile(found) and target not in hits:
            hits.append(target)
    return hits


def include_breaches(root, path, text, paths):
    breaches = []
    for kind, name in INCLUDE.findall(text):
        if kind == "<":
            if any(within(path, core) for core in CORE) and QT_HEADER.match(name):
                breaches.append(f"{path}: a core file includes the Qt header <{name}>")
            continue
        targets = resolve(root, path, name, paths)
        if len(targets) > 1:
            breaches.append(f'{path}: "{name}" names several headers ({", ".join(targets)}): include it by its folder')
        for target in targets[:1]:
            for source_folder, target_folder, why in FORBIDDEN:
                if within(path, source_folder) and within(target, target_folder):
                    breaches.append(f"{path}: includes {target}: {why}")
                    break
    return breaches


def check(root, commands=()):
    paths = include_paths(root, commands)
    breaches = []
    for path in sorted(sources(root)):
        top = path.split("/")[0]
        if top in UNCHECKED:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        if path != LOADER and DYNAMIC_LOADING.search(COMMENT.sub("", text)):
            breaches.append(f"{path}: loads a library; only {LOADER} may")
        if top in PROGRAM or top in OUTSIDE:
            breaches += include_breaches(root, path, text, paths)
    return breaches


class Link(str):
    """A symbolic link of a scratch tree, to the path it holds (relative to the link's folder)."""


# Each case: what it breaks, its scratch tree, the start of the one report it must give, and the
# compile commands of the tree where the case needs them.
SELF_TEST = [
    ("dlopen outside the loader", {"platform/core/Sneaky.cpp": "void* L() { return dlopen(0, 0); }\n"},
     "platform/core/Sneaky.cpp: loads a library"),
    ("dlmopen", {"app/core/Ns.cpp": "void* L() { return dlmopen(LM_ID_NEWLM, \"x\", 0); }\n"},
     "app/core/Ns.cpp: loads a library"),
    ("dlsym", {"output/core/Sym.cpp": "void* S(void* h) { return dlsym (h, \"f\"); }\n"},
     "output/core/Sym.cpp: loads a library"),
    ("dlvsym", {"config_library/Dl.cpp": "void* S(void* h) { return dlvsym(h, \"f\", \"V1\"); }\n"},
     "config_library/Dl.cpp: loads a library"),
    ("QLibrary::load", {"app/ui/Plugin.cpp": "bool L(QLibrary& l) { return l.load(); }\n"},
     "app/ui/Plugin.cpp: loads a library"),
    ("QLibrary::resolve", {"settings/ui/R.cpp": "auto f = QLibrary::resolve(\"x\", \"f\");\n"},
     "settings/ui/R.cpp: loads a library"),
    ("QPluginLoader", {"status/ui/P.cpp": "QPluginLoader loader(\"x\");\n"}, "status/ui/P.cpp: loads a library"),
    ("an outside library's dlopen", {"hardware_layer/Own.cpp": "void* L() { return dlopen(0, 0); }\n"},
     "hardware_layer/Own.cpp: loads a library"),
    ("Qt in platform/core", {"platform/core/W.cpp": "#include <QWidget>\n"},
     "platform/core/W.cpp: a core file includes the Qt header <QWidget>"),
    ("Qt in output/image", {"output/image/W.cpp": "#include <QtGui/QImage>\n"},
     "output/image/W.cpp: a core file includes the Qt header <QtGui/QImage>"),
    ("Qt in config_library", {"config_library/W.cpp": "#include <QString>\n"},
     "config_library/W.cpp: a core file includes the Qt header <QString>"),
    ("output/core includes app by a relative path",
     {"output/core/Saver.cpp": '#include "../../app/core/CCfgObject.h"\n', "app/core/CCfgObject.h": ""},
     "output/core/Saver.cpp: includes app/core/CCfgObject.h"),
    ("output/core includes app by its plain name",
     {"output/core/Saver.cpp": '#include "CCfgObject.h"\n', "app/core/CCfgObject.h": ""},
     "output/core/Saver.cpp: includes app/core/CCfgObject.h"),
    ("output/image includes output/core",
     {"output/image/Codec.cpp": '#include "output/core/Saver.h"\n', "output/core/Saver.h": ""},
     "output/image/Codec.cpp: includes output/core/Saver.h"),
    ("output/image includes app by a relative path",
     {"output/image/Codec.cpp": '#include "../../app/core/A.h"\n', "app/core/A.h": ""},
     "output/image/Codec.cpp: includes app/core/A.h"),
    ("app/core includes app/ui", {"app/core/Core.cpp": '#include "app/ui/Window.h"\n', "app/ui/Window.h": ""},
     "app/core/Core.cpp: includes app/ui/Window.h"),
    ("app/core includes settings",
     {"app/core/Core.cpp": '#include "settings/ui/Page.h"\n', "settings/ui/Page.h": ""},
     "app/core/Core.cpp: includes settings/ui/Page.h"),
    ("config_library includes app",
     {"config_library/Store.cpp": '#include "app/core/CCfgObject.h"\n', "app/core/CCfgObject.h": ""},
     "config_library/Store.cpp: includes app/core/CCfgObject.h"),
    ("config_library includes output",
     {"config_library/Store.cpp": '#include "../output/core/Saver.h"\n', "output/core/Saver.h": ""},
     "config_library/Store.cpp: includes output/core/Saver.h"),
    ("platform includes config_library",
     {"platform/core/P.cpp": '#include "config_library/XmlFile.h"\n', "config_library/XmlFile.h": ""},
     "platform/core/P.cpp: includes config_library/XmlFile.h"),
    ("platform/ui includes app",
     {"platform/ui/P.cpp": '#include "widgets/Button.h"\n', "widgets/Button.h": ""},
     "platform/ui/P.cpp: includes widgets/Button.h"),
    ("platform/core includes platform/ui",
     {"platform/core/P.cpp": '#include "../ui/Window.h"\n', "platform/ui/Window.h": ""},
     "platform/core/P.cpp: includes platform/ui/Window.h"),
    ("widgets includes app/core",
     {"widgets/Button.cpp": '#include "app/core/CCfgObject.h"\n', "app/core/CCfgObject.h": ""},
     "widgets/Button.cpp: includes app/core/CCfgObject.h"),
    ("widgets includes config_library",
     {"widgets/Button.cpp": '#include "config_library/UIItemTable.h"\n', "config_library/UIItemTable.h": ""},
     "widgets/Button.cpp: includes config_library/UIItemTable.h"),
    ("widgets includes status/ui",
     {"widgets/Button.cpp": '#include "../../status/ui/Status.h"\n', "status/ui/Status.h": ""},
     "widgets/Button.cpp: includes status/ui/Status.h"),
    ("status/ui includes app/ui by its plain name",
     {"status/ui/Status.cpp": '#include "Window.h"\n', "app/ui/Window.h": ""},
     "status/ui/Status.cpp: includes app/ui/Window.h"),
    ("status/ui includes settings",
     {"status/ui/Status.cpp": '#include "settings/ui/Page.h"\n', "settings/ui/Page.h": ""},
     "status/ui/Status.cpp: includes settings/ui/Page.h"),
    ("settings includes status/ui",
     {"settings/ui/Page.cpp": '#include "status/ui/Status.h"\n', "status/ui/Status.h": ""},
     "settings/ui/Page.cpp: includes status/ui/Status.h"),
    ("settings includes app/ui",
     {"settings/ui/Page.cpp": '#include "CBgrdlg.h"\n', "app/ui/CBgrdlg.h": ""},
     "settings/ui/Page.cpp: includes app/ui/CBgrdlg.h"),
    ("the hardware layer includes output/image",
     {"hardware_layer/imaging/R.cpp": '#include "output/image/TiffWriter.h"\n', "output/image/TiffWriter.h": ""},
     "hardware_layer/imaging/R.cpp: includes output/image/TiffWriter.h"),
    ("the hardware layer includes platform/core by a relative path",
     {"hardware_layer/support/L.cpp": '#include "../../platform/core/ProgramLog.h"\n',
      "platform/core/ProgramLog.h": ""},
     "hardware_layer/support/L.cpp: includes platform/core/ProgramLog.h"),
    ("the OCR engine includes app", {"ocr_engine/E.cpp": '#include "app/core/COCRObject.h"\n', "app/core/COCRObject.h": ""},
     "ocr_engine/E.cpp: includes app/core/COCRObject.h"),
    ("the PDF converter includes output/core",
     {"pdf_converter/P.cpp": '#include "output/core/JobOptions.h"\n', "output/core/JobOptions.h": ""},
     "pdf_converter/P.cpp: includes output/core/JobOptions.h"),
    ("printing includes output/core by a relative path",
     {"output/print/core/Job.cpp": '#include "../../core/Saver.h"\n', "output/core/Saver.h": ""},
     "output/print/core/Job.cpp: includes output/core/Saver.h"),
    ("the image module includes printing",
     {"output/image/Codec.cpp": '#include "output/print/core/Job.h"\n', "output/print/core/Job.h": ""},
     "output/image/Codec.cpp: includes output/print/core/Job.h"),
    ("a folder name found through the build's tree of public headers",
     {"output/core/Saver.cpp": '#include "app/core/A.h"\n', "app/core/A.h": "",
      "build/public_headers/app_core/app/core": Link("../../../../app/core")},
     "output/core/Saver.cpp: includes app/core/A.h",
     [{"directory": "build", "file": "../output/core/Saver.cpp",
       "command": "g++ -I/nowhere -I public_headers/app_core -c ../output/core/Saver.cpp"}]),
    ("a plain name that two folders use",
     {"settings/ui/Page.cpp": '#include "Twice.h"\n', "app/core/Twice.h": "", "output/core/Twice.h": ""},
     'settings/ui/Page.cpp: "Twice.h" names several headers'),
    ("a plain name found along the build's include path",
     {"output/core/Saver.cpp": '#include "Deep.h"\n', "app/core/detail/Deep.h": ""},
     "output/core/Saver.cpp: includes app/core/detail/Deep.h",
     [{"directory": "build", "file": "../output/core/Saver.cpp",
       "command": "g++ -I ../app/core/detail -I../include -c ../output/core/Saver.cpp"}]),
]

# What the rules allow; none of it may be reported.
CLEAN = {
    "platform/core/DynamicLibrary.cpp": "#include <dlfcn.h>\nvoid* O() { return dlopen(0, 0); }\n",
    "platform/core/ModulePath.cpp": "#include <dlfcn.h>\nint N(Dl_info* i) { return dladdr(0, i); }\n",
    "platform/core/DynamicLibrary.h": "// only the loader calls dlopen() or QLibrary::load()\n",
    "platform/core/Paths.h": "",
    "platform/ui/Window.h": '#include "platform/core/Paths.h"\n#include <QWidget>\n',
    "include/Fenrowe.h": "",
    "config_library/XmlFile.cpp": '#include "XmlFile.h"\n#include "Fenrowe.h"\n#include "platform/core/Paths.h"\n',
    "config_library/XmlFile.h": "",
    "output/image/TiffWriter.h": '#include "../../platform/core/Paths.h"\n',
    "output/core/Saver.h": '#include "output/image/TiffWriter.h"\n',
    "output/core/Window.h": "",
    "output/core/Saver.cpp": '#include "Saver.h"\n#include "Window.h"\n',
    "app/core/CCfgObject.h": '#include "Saver.h"\n#include "output/core/Saver.h"\n',
    "widgets/Button.h": '#include "platform/ui/Window.h"\n#include <QPushButton>\n',
    "status/ui/Status.h": '#include "app/core/CCfgObject.h"\n#include "widgets/Button.h"\n',
    "settings/ui/Page.h": '#include "CCfgObject.h"\n#include "../../widgets/Button.h"\n',
    "app/ui/Host.cpp": '#include "status/ui/Status.h"\n#include "settings/ui/Page.h"\n#include <QLabel>\n',
    "hardware_layer/imaging/Raster.h": "",
    "hardware_layer/imaging/Reader.cpp": '#include "Raster.h"\n#include "imaging/Raster.h"\n#include "Fenrowe.h"\n',
    "pdf_converter/P.cpp": '#include "output/image/TiffWriter.h"\n#include "platform/core/Paths.h"\n',
    "tests/app_core/Fake.cpp": '#include "app/ui/Host.h"\nvoid* O() { return dlopen(0, 0); }\n',
}
# The hardware layer compiles with its own folder on the path: "imaging/Raster.h" resolves there.
CLEAN_COMMANDS = [{"directory": "build", "file": "../hardware_layer/imaging/Reader.cpp",
                   "command": "g++ -I../hardware_layer -I../include -I.. -c ../hardware_layer/imaging/Reader.cpp"}]


# What the build itself refuses: a file of the first folder, compiled with that folder's own compile
# command, cannot find the header (None: it compiles, the layers allow it). The checker still
# reports the relative paths and the loaders above.
NOT_FOUND = "not found"
COMPILED = [
    ("settings includes the status windows", "settings/ui", '"status/ui/CScannerStatusDlg.h"', NOT_FOUND),
    ("settings includes a status window by its plain name", "settings/ui", '"CScannerStatusDlg.h"', NOT_FOUND),
    ("settings includes app/ui", "settings/ui", '"app/ui/CBgrdlg.h"', NOT_FOUND),
    ("the status windows include settings", "status/ui", '"settings/ui/CSettingDlg.h"', NOT_FOUND),
    ("the status windows include app/ui", "status/ui", '"CBgrdlg.h"', NOT_FOUND),
    ("config_library includes app", "config_library", '"app/core/CCfgObject.h"', NOT_FOUND),
    ("config_library includes app by its plain name", "config_library", '"CCfgObject.h"', NOT_FOUND),
    ("config_library includes output", "config_library", '"output/core/JobOptions.h"', NOT_FOUND),
    ("the widgets include config_library", "widgets", '"config_library/JobSettings.h"', NOT_FOUND),
    ("the widgets include config_library by its plain name", "widgets", '"JobSettings.h"', NOT_FOUND),
    ("the widgets include app/core", "widgets", '"app/core/CCfgObject.h"', NOT_FOUND),
    ("the widgets include the status windows", "widgets", '"status/ui/CScannerStatusDlg.h"', NOT_FOUND),
    ("the hardware layer includes output/image", "hardware_layer", '"output/image/ImageConvert.h"', NOT_FOUND),
    ("the hardware layer includes platform/core", "hardware_layer", '"platform/core/ProgramLog.h"', NOT_FOUND),
    ("output/core includes app/core", "output/core", '"app/core/CCfgObject.h"', NOT_FOUND),
    ("output/core includes app/core by its plain name", "output/core", '"CCfgObject.h"', NOT_FOUND),
    ("output/core includes the status windows", "output/core", '"status/ui/COCRStatusDlg.h"', NOT_FOUND),
    ("output/image includes output/core", "output/image", '"output/core/JobOptions.h"', NOT_FOUND),
    ("printing includes output/core", "output/print/core", '"output/core/JobOptions.h"', NOT_FOUND),
    ("app/core includes app/ui", "app/core", '"app/ui/CBgrdlg.h"', NOT_FOUND),
    ("app/core includes settings", "app/core", '"settings/ui/CSettingDlg.h"', NOT_FOUND),
    ("app/core includes the status windows", "app/core", '"CScannerStatusDlg.h"', NOT_FOUND),
    ("platform/core includes platform/ui", "platform/core", '"platform/ui/Clipboard.h"', NOT_FOUND),
    ("platform/ui includes the widgets", "platform/ui", '"widgets/CPngButton.h"', NOT_FOUND),
    ("the OCR engine includes app", "ocr_engine", '"app/core/COCRObject.h"', NOT_FOUND),
    ("the PDF converter includes output/core", "pdf_converter", '"output/core/JobOptions.h"', NOT_FOUND),
    ("Qt in platform/core", "platform/core", "<QWidget>", NOT_FOUND),
    ("Qt in output/core", "output/core", "<QString>", NOT_FOUND),
    ("Qt in app/core", "app/core", "<QObject>", NOT_FOUND),
    ("Qt in config_library", "config_library", "<QString>", NOT_FOUND),
    ("output/core includes the image module", "output/core", '"output/image/ImageConvert.h"', None),
    ("the status windows include app/core and the widgets", "status/ui",
     '"app/core/CCfgObject.h"\n#include "widgets/CStatusWindow.h"', None),
    ("settings includes app/core and the widgets by their plain names", "settings/ui",
     '"CCfgObject.h"\n#include "CPngButton.h"', None),
    ("app/ui includes the status and the settings windows", "app/ui",
     '"status/ui/CScannerStatusDlg.h"\n#include "settings/ui/CSettingDlg.h"', None),
    ("the PDF converter includes the image module", "pdf_converter", '"output/image/ImageConvert.h"', None),
    ("the hardware layer includes include/", "hardware_layer", '"Fenrowe.h"', None),
]


def command_of(folder, commands):
    """The compile command of a source of folder (root-relative), as an argument list."""
    for entry in commands:
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if os.path.dirname(source).endswith("/" + folder):
            args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
            return entry["directory"], args, entry["file"]
    return None


def preprocess(folder, include, commands):
    """Preprocesses a file that includes include with folder's compile command: (code, messages)."""
    found = command_of(folder, commands)
    if found is None:
        return None, f"no compile command of {folder}"
    directory, args, source = found
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        elif arg not in ("-c", "-MD", "-MMD", source):
            kept.append(arg)
    with tempfile.TemporaryDirectory() as scratch:
        probe = os.path.join(scratch, "Probe.cpp")
        with open(probe, "w", encoding="utf-8") as out:
            out.write(f"#include {include}\n")
        run = subprocess.run(kept + ["-E", "-o", os.devnull, probe], cwd=directory, capture_output=True, text=True)
    return run.returncode, run.stderr


def compile_failures(commands):
    failures = []
    for what, folder, include, expected in COMPILED:
        code, messages = preprocess(folder, include, commands)
        if code is None:
            failures.append(f"{what}: {messages}")
        elif expected is None and code != 0:
            failures.append(f"{what}: expected to compile, the compiler said {messages.strip()}")
        elif expected == NOT_FOUND and (code == 0 or "No such file or directory" not in messages):
            failures.append(f"{what}: expected the header not to be found, the compiler said {messages.strip()!r}")
    return failures


def scratch_check(tree, commands=()):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "build"))
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            if isinstance(text, Link):
                os.symlink(text, os.path.join(root, path))
                continue
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        commands = [dict(entry, directory=os.path.join(root, entry["directory"])) for entry in commands]
        return check(root, commands)


def self_test(commands):
    failures = compile_failures(commands)
    for what, tree, expected, *commands in SELF_TEST:
        breaches = scratch_check(tree, *commands)
        if len(breaches) != 1 or not breaches[0].startswith(expected):
            failures.append(f"{what}: expected {expected!r}, reported {breaches}")
    clean = scratch_check(CLEAN, CLEAN_COMMANDS)
    if clean:
        failures.append(f"the clean tree: reported {clean}")
    for line in failures:
        print(line)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        with open(argv[2], encoding="utf-8") as listing:
            return self_test(json.load(listing))
    if len(argv) not in (2, 3):
        print(__doc__)
        return 2
    commands = []
    if len(argv) == 3:
        with open(argv[2], encoding="utf-8") as listing:
            commands = json.load(listing)
    breaches = check(argv[1], commands)
    for line in breaches:
        print(line)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
