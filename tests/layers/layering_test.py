#!/usr/bin/env python3
"""The folders are layers: a folder includes headers and links libraries only of the folders
below it, and so do the rooms of a folder (autocal/engine, ...) among themselves. Prints every
include and every link that reaches up or sideways, and fails on one."""
import pathlib
import re
import sys

# Each product folder and the folders it may use. A folder not named here may use nothing. A
# room (a folder inside a product folder) may also use what its folder may, and a folder that may
# use a product folder may use all of its rooms.
ALLOWED = {
    "driver": set(),
    "ui": set(),
    "meter": set(),
    "pdfsign": set(),
    "cardmodel": {"driver", "ui"},
    "autocal": {"cardmodel", "meter", "pdfsign"},
    "autocal/history": set(),
    "autocal/metrology": {"autocal/history"},
    "autocal/engine": {"autocal/history", "autocal/metrology"},
    "autocal/certificate": {"autocal/history", "autocal/metrology", "autocal/engine"},
    "records": {"autocal", "cardmodel", "pdfsign"},
    "cli": {"autocal", "cardmodel", "meter", "pdfsign", "records"},
    "autocalwin": {"autocal", "cardmodel", "meter", "records", "ui"},
    "calib": {"autocalwin", "cardmodel", "records", "ui"},
    "setupctrls": {"driver", "ui"},
    "settings": {"cardmodel", "driver", "setupctrls", "ui"},
    "tools": {"setupctrls"},
    "bench": {"ui"},
}
SOURCES = {".h", ".hpp", ".c", ".cpp"}


def owner(root, path):
    """The most specific folder or room of ALLOWED that holds path."""
    parts = path.relative_to(root).parts
    for n in range(len(parts) - 1, 0, -1):
        key = "/".join(parts[:n])
        if key in ALLOWED:
            return key
    return None


def may_use(user, used):
    if used == user or used.startswith(user + "/"):
        return True
    allowed = set()
    folder = user
    while folder:
        allowed |= ALLOWED[folder]
        folder = folder.rpartition("/")[0] if "/" in folder else None
    return any(used == a or used.startswith(a + "/") for a in allowed)


def sources(root, suffixes):
    for folder in {key.split("/")[0] for key in ALLOWED}:
        for p in (root / folder).rglob("*"):
            if p.is_file() and p.suffix in suffixes:
                yield p


def header_owners(root):
    owners = {}
    for p in sources(root, {".h", ".hpp"}):
        owners.setdefault(p.name, set()).add(owner(root, p))
    return owners


def include_faults(root):
    owners = header_owners(root)
    faults = []
    for source in sources(root, SOURCES):
        user = owner(root, source)
        for line, text in enumerate(source.read_text(errors="replace").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', text)
            if not m or (source.parent / m.group(1)).exists():
                continue
            for used in owners.get(pathlib.PurePath(m.group(1)).name, set()) - {user}:
                if not may_use(user, used):
                    faults.append(f"{source.relative_to(root)}:{line}: includes {m.group(1)} of {used}/")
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
