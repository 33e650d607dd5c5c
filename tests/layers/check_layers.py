#!/usr/bin/env python3
"""Checks the layer rules of the program's sources; exits 1 and names each breach.

usage: check_layers.py <source root>     check the tree
       check_layers.py --self-test       break each rule in a scratch tree and expect the report

The layers, from the bottom: include/ and platform/core, the configuration library and the
bindings of the outside libraries, output/image, output/core, app/core, then the windows:
platform/ui, app/controls, output/ui and settings/ui side by side, app/ui. The output step's
windows (output/ui) sit above the program core like every window. docs/ARCHITECTURE.md
explains the layers.
"""
import os
import re
import sys
import tempfile

# Trees that are the program's own; the outside libraries (hardware_layer, ocr_engine,
# pdf_converter) keep their headers to themselves.
PROGRAM = ("include", "platform", "config_library", "output", "app", "settings")
CORE = ("platform/core", "output/image", "output/core", "app/core", "settings/core", "config_library")
WINDOWS = ("platform/ui", "app/controls", "output/ui", "app/ui", "settings/ui")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
LOADER = "platform/core/DynamicLibrary.cpp"

# (folder of the including file, folder it must not include, why)
FORBIDDEN = [
    ("output/core", "app", "the output step depends on nothing of the program above it"),
    ("output/image", "app", "the image module depends on nothing of the program above it"),
    ("output/image", "output/core", "the image module is below the output step"),
    ("platform", "config_library", "the platform layer is the bottom"),
    ("platform", "output", "the platform layer is the bottom"),
    ("platform", "app", "the platform layer is the bottom"),
    ("platform", "settings", "the platform layer is the bottom"),
    ("platform/core", "platform/ui", "a core file includes no window header"),
    ("app/controls", "app/core", "the shared controls depend on the window layer only"),
    ("app/controls", "app/ui", "the shared controls are below every window"),
    ("app/controls", "output", "the shared controls are below every window"),
    ("app/controls", "settings", "the shared controls are below every window"),
    ("output/ui", "app/ui", "the output step's windows and the program's must not include each other"),
    ("output/ui", "settings", "the output step's windows and the settings windows are side by side"),
    ("settings", "app/ui", "the settings windows sit below the program's windows"),
    ("app/core", "settings", "the program core is below the settings windows"),
] + [(core, window, "a core file includes no window header") for core in CORE for window in WINDOWS]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r"^Q[A-Za-z0-9]*$|^Qt[A-Za-z]*/")
DL_CALL = re.compile(r"\bdl(open|sym|close|error)\s*\(")


def folder_of(path):
    return os.path.dirname(path).replace(os.sep, "/")


def within(path, folder):
    return path == folder or path.startswith(folder + "/")


def sources(root):
    for top in os.listdir(root):
        if not os.path.isdir(os.path.join(root, top)) or top.startswith(".") or top.startswith("build"):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def program_headers(files):
    headers = {}
    for path in files:
        if path.split("/")[0] in PROGRAM and path.endswith((".h", ".hpp")):
            headers.setdefault(os.path.basename(path), []).append(path)
    return headers


def resolve(includer, name, headers, root):
    """The program header an include names: by its folder path, else by its plain name."""
    if "/" in name:
        return [name] if os.path.exists(os.path.join(root, name)) else []
    own = folder_of(includer) + "/" + name
    if os.path.exists(os.path.join(root, own)):
        return [own]
    return headers.get(name, [])


def check(root):
    files = sorted(sources(root))
    headers = program_headers(files)
    breaches = []
    for path in files:
        top = path.split("/")[0]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        if top not in ("tests", "bench", "fuzz") and path != LOADER and DL_CALL.search(text):
            breaches.append(f"{path}: calls the dynamic loader; only {LOADER} may")
        if top not in PROGRAM:
            continue
        for kind, name in INCLUDE.findall(text):
            if kind == "<":
                if any(within(path, core) for core in CORE) and QT_HEADER.match(name):
                    breaches.append(f"{path}: a core file includes the Qt header <{name}>")
                continue
            targets = resolve(path, name, headers, root)
            if len(targets) > 1:
                breaches.append(f'{path}: "{name}" names several headers ({", ".join(targets)}): include it by its folder')
            for target in targets:
                for source_folder, target_folder, why in FORBIDDEN:
                    if within(path, source_folder) and within(target, target_folder):
                        breaches.append(f'{path}: includes {target}: {why}')
    return breaches


def self_test():
    tree = {
        "platform/core/DynamicLibrary.cpp": "void* Open() { return dlopen(0, 0); }\n",
        "platform/core/Sneaky.cpp": "void* Load() { return dlopen(0, 0); }\n",
        "platform/core/Widgety.cpp": "#include <QWidget>\n",
        "output/core/Saver.cpp": '#include "app/core/CCfgObject.h"\n#include "AppThing.h"\n',
        "output/image/Codec.cpp": '#include "output/core/Saver.h"\n',
        "output/core/Saver.h": "",
        "app/core/CCfgObject.h": "",
        "app/core/AppThing.h": "",
        "app/core/Core.cpp": '#include "app/ui/Window.h"\n',
        "app/ui/Window.h": "",
        "output/ui/Status.cpp": '#include "Window.h"\n',
        "app/controls/Button.cpp": '#include "app/core/CCfgObject.h"\n',
        "settings/ui/Page.cpp": '#include "Twice.h"\n',
        "app/core/Twice.h": "",
        "output/core/Twice.h": "",
        "app/ui/Fine.cpp": '#include "app/controls/Button.h"\n#include "output/ui/Status.h"\n#include <QWidget>\n',
        "app/controls/Button.h": "",
        "output/ui/Status.h": "",
    }
    expected = [
        "platform/core/Sneaky.cpp: calls the dynamic loader",
        "platform/core/Widgety.cpp: a core file includes the Qt header <QWidget>",
        "output/core/Saver.cpp: includes app/core/CCfgObject.h",
        "output/core/Saver.cpp: includes app/core/AppThing.h",
        "output/image/Codec.cpp: includes output/core/Saver.h",
        "app/core/Core.cpp: includes app/ui/Window.h",
        "output/ui/Status.cpp: includes app/ui/Window.h",
        "app/controls/Button.cpp: includes app/core/CCfgObject.h",
        'settings/ui/Page.cpp: "Twice.h" names several headers',
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        breaches = check(root)
    missed = [e for e in expected if not any(b.startswith(e) for b in breaches)]
    extra = [b for b in breaches if not any(b.startswith(e) for e in expected)]
    for line in missed:
        print("not reported:", line)
    for line in extra:
        print("reported wrongly:", line)
    return 1 if missed or extra else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    breaches = check(argv[1])
    for line in breaches:
        print(line)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
