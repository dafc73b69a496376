#!/usr/bin/env python3
"""The folders are layers: a folder includes headers and links libraries only of the folders
below it. Prints every include and every link that reaches up or sideways, and fails on one."""
import pathlib
import re
import sys

# Each product folder and the folders it may use. A folder not named here may use nothing.
ALLOWED = {
    "driver": set(),
    "ui": set(),
    "meter": set(),
    "cardmodel": {"driver", "ui"},
    "autocal": {"cardmodel", "meter"},
    "records": {"autocal", "cardmodel"},
    "cli": {"autocal", "cardmodel", "meter", "records"},
    "autocalwin": {"autocal", "cardmodel", "meter", "records", "ui"},
    "calib": {"autocalwin", "cardmodel", "records", "ui"},
    "setupctrls": {"driver", "ui"},
    "settings": {"cardmodel", "driver", "setupctrls", "ui"},
    "tools": {"setupctrls"},
    "bench": {"ui"},
}
SOURCES = {".h", ".hpp", ".c", ".cpp"}


def files(root, folder, suffixes):
    return [p for p in (root / folder).rglob("*") if p.is_file() and p.suffix in suffixes]


def header_owners(root):
    owners = {}
    for folder in ALLOWED:
        for p in files(root, folder, {".h", ".hpp"}):
            owners.setdefault(p.name, set()).add(folder)
    return owners


def include_faults(root):
    owners = header_owners(root)
    faults = []
    for folder, allowed in ALLOWED.items():
        for source in files(root, folder, SOURCES):
            for line, text in enumerate(source.read_text(errors="replace").splitlines(), 1):
                m = re.match(r'\s*#\s*include\s+"([^"]+)"', text)
                if not m or (source.parent / m.group(1)).exists():
                    continue
                for owner in owners.get(pathlib.PurePath(m.group(1)).name, set()) - {folder}:
                    if owner not in allowed:
                        faults.append(f"{source.relative_to(root)}:{line}: includes {m.group(1)} of {owner}/")
    return faults


def cmake_commands(text, command):
    """The argument lists of every call of command in a CMakeLists text."""
    for m in re.finditer(rf"\b{command}\s*\(([^)]*)\)", text):
        yield re.sub(r"#[^\n]*", "", m.group(1)).split()


def link_faults(root):
    library_folder = {}
    for folder in ALLOWED:
        lists = root / folder / "CMakeLists.txt"
        if lists.exists():
            for args in cmake_commands(lists.read_text(), "add_library"):
                library_folder[args[0]] = folder
    faults = []
    for folder, allowed in ALLOWED.items():
        lists = root / folder / "CMakeLists.txt"
        if not lists.exists():
            continue
        for args in cmake_commands(lists.read_text(), "target_link_libraries"):
            for library in args[1:]:
                owner = library_folder.get(library)
                if owner and owner != folder and owner not in allowed:
                    faults.append(f"{folder}/CMakeLists.txt: {args[0]} links {library} of {owner}/")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    missing = [f for f in ALLOWED if not (root / f).is_dir()]
    faults = [f"no folder {f}/" for f in missing] + include_faults(root) + link_faults(root)
    for fault in faults:
        print(fault)
    print(f"{len(ALLOWED)} folders checked, {len(faults)} reaching past their layer")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
