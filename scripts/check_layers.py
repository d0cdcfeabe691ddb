#!/usr/bin/env python3
"""Checks that the libraries of the tree are layered one way.

Reads every CMakeLists.txt and included *.cmake fragment for the targets that
cmake/zk.cmake declares (zk_library, zk_test, zk_fuzz, zk_bench, plus
header-only INTERFACE libraries and extra target_link_libraries), maps each
file to the target it belongs to, and then reads the #include lines:

- a library's files (its sources and the headers of its folder) include
  project headers only of itself and of the libraries its DEPS name; a
  header of its folder that only tests, fuzz targets or benchmarks compile
  may include what those reach;
- a test, fuzz target or benchmark includes project headers only of the
  libraries its DEPS name and of what those depend on;
- no two folders depend on each other, through includes or DEPS;
- a library's files declare their names in the namespace of its folder
  (`literal/memmem/` is `zk::literal::memmem`) or in one nested in it; a
  library in a folder below another library's may share that one's namespace;
- outside platform/, no file that a library compiles includes a system
  header other than the standard library and the compiler's vector
  intrinsics (tests and benchmarks may include their frameworks and the
  peers they compare against); GoogleTest and Google Benchmark only where no
  library compiles them.

Folders without libraries, or unknown to this script, are checked for what
they hold. Prints one line per fault and exits 1 if there is any.
"""

import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP_DIRS = {"build", ".git", ".ci", "node_modules"}
SOURCE_EXTS = (".h", ".hpp", ".cpp", ".cc", ".inc")
TARGET_FUNCS = {"zk_library": "library", "zk_test": "test", "zk_fuzz": "fuzz", "zk_bench": "bench"}

# C++ standard library headers (with the C compatibility ones) and the x86
# vector intrinsics, which are the compiler's and not the operating system's.
STD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution expected filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
""".split())
INTRINSIC_HEADERS = {"immintrin.h", "emmintrin.h", "xmmintrin.h", "pmmintrin.h", "tmmintrin.h",
                     "smmintrin.h", "nmmintrin.h", "wmmintrin.h", "x86intrin.h"}
TEST_FRAMEWORK_PREFIXES = ("gtest/", "gmock/", "benchmark/")

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# Comments, string and character literals (raw strings aside), and the
# named namespaces a file opens.
CODE_NOISE_RE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
NAMESPACE_RE = re.compile(r'\bnamespace\s+([A-Za-z_][\w:]*)\s*\{|[{}]')


def rel(path):
    return os.path.relpath(path, ROOT).replace(os.sep, "/")


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] if '"' not in line.split("#", 1)[0] else line
                     for line in text.splitlines())


def calls(text, name):
    """Yields the argument text of each call `name(...)`, parentheses matched."""
    for m in re.finditer(r"\b%s\s*\(" % re.escape(name), text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[m.end():i - 1]


class Target:
    def __init__(self, name, kind, folder):
        self.name, self.kind, self.folder = name, kind, folder
        self.sources, self.deps = set(), set()


def substitute(token, folder):
    for var in ("${CMAKE_CURRENT_SOURCE_DIR}", "${CMAKE_CURRENT_LIST_DIR}"):
        token = token.replace(var, os.path.join(ROOT, folder))
    return token.replace("${PROJECT_SOURCE_DIR}", ROOT).replace("${CMAKE_SOURCE_DIR}", ROOT)


def source_path(token, folder):
    token = substitute(token, folder)
    path = token if os.path.isabs(token) else os.path.join(ROOT, folder, token)
    return rel(os.path.normpath(path))


def read_targets():
    targets, aliases = {}, {}
    for dirpath, dirnames, filenames in os.walk(ROOT):
        dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS and not d.startswith(".")]
        folder = rel(dirpath)
        for filename in filenames:
            if filename != "CMakeLists.txt" and not filename.endswith(".cmake"):
                continue
            if rel(os.path.join(dirpath, filename)) == "cmake/zk.cmake":
                continue
            with open(os.path.join(dirpath, filename), encoding="utf-8") as f:
                text = strip_cmake_comments(f.read())
            for func, kind in TARGET_FUNCS.items():
                for args in calls(text, func):
                    words = args.split()
                    if not words:
                        continue
                    name = ("zk_" + words[0]) if kind == "library" else words[0]
                    target = targets.setdefault(name, Target(name, kind, folder))
                    section = None
                    for word in words[1:]:
                        if word in ("SOURCES", "DEPS"):
                            section = word
                        elif section == "SOURCES":
                            target.sources.add(source_path(word, folder))
                        elif section == "DEPS":
                            target.deps.add(word)
            for args in calls(text, "add_library"):
                words = args.split()
                if len(words) >= 3 and words[1] == "ALIAS":
                    aliases[words[0]] = words[2]
                elif len(words) >= 2 and words[1] == "INTERFACE":
                    targets.setdefault(words[0], Target(words[0], "library", folder))
            for args in calls(text, "target_sources"):
                words = args.split()
                if words and words[0] in targets:
                    for word in words[1:]:
                        if word not in ("PRIVATE", "PUBLIC", "INTERFACE"):
                            targets[words[0]].sources.add(source_path(word, folder))
            for args in calls(text, "target_link_libraries"):
                words = args.split()
                if words and words[0] in targets:
                    targets[words[0]].deps.update(
                        w for w in words[1:] if w not in ("PRIVATE", "PUBLIC", "INTERFACE"))
    for target in targets.values():
        target.deps = {aliases.get(d, d) for d in target.deps
                       if aliases.get(d, d) in targets and aliases.get(d, d) != target.name}
        target.deps.discard("zk_options")
    targets.pop("zk_options", None)
    return targets


def project_files():
    out = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS and not d.startswith(".")]
        if os.path.basename(os.path.dirname(dirpath)) == "fuzz":
            continue  # a seed corpus
        for filename in filenames:
            if filename.endswith(SOURCE_EXTS):
                out.append(rel(os.path.join(dirpath, filename)))
    return out


def includes_of(path):
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        return INCLUDE_RE.findall(f.read())


def resolve(path, quote, name):
    """The project file an include names, or None for a system header."""
    if quote == '"':
        for base in (os.path.dirname(path), ""):
            candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(ROOT, candidate)):
                return candidate
    elif os.path.isfile(os.path.join(ROOT, name)):
        return name
    return None


def folder_namespace(folder):
    return "zk::" + folder.replace("/", "::")


def namespace_faults(files, owner, targets, folder_libraries):
    """Library files whose file-level namespaces are not their folder's."""
    faults = []
    for path in sorted(files):
        target = targets.get(owner.get(path))
        if target is None or target.kind != "library":
            continue
        allowed, folder = [], target.folder
        while folder:
            if folder in folder_libraries:
                allowed.append(folder_namespace(folder))
            folder = os.path.dirname(folder)
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            code = CODE_NOISE_RE.sub(" ", f.read())
        declared, depth = set(), 0
        for m in NAMESPACE_RE.finditer(code):
            if m.group(1) and depth == 0:
                declared.add(m.group(1))
            depth += -1 if m.group(0) == "}" else 1
        for namespace in sorted(declared):
            if not any(namespace == a or namespace.startswith(a + "::") for a in allowed):
                faults.append(f"{path}: namespace {namespace} is not that of folder "
                              f"{target.folder}/ ({folder_namespace(target.folder)})")
    return faults


def closure(names, targets):
    seen, stack = set(), list(names)
    while stack:
        name = stack.pop()
        if name in seen:
            continue
        seen.add(name)
        stack.extend(targets[name].deps)
    return seen


def main():
    targets = read_targets()
    libraries = {n: t for n, t in targets.items() if t.kind == "library"}
    # Files to targets: listed sources first, then each header to the library
    # of its folder (the one whose source has the same stem, else the first
    # declared), searching up through folders without a library.
    owner = {}
    for target in targets.values():
        for source in target.sources:
            owner.setdefault(source, target.name)
    folder_libraries = defaultdict(list)
    for target in libraries.values():
        folder_libraries[target.folder].append(target.name)
    files = project_files()
    for path in files:
        if path in owner:
            continue
        folder = os.path.dirname(path)
        while True:
            if folder in folder_libraries:
                stem = os.path.splitext(os.path.basename(path))[0]
                names = folder_libraries[folder]
                owner[path] = next(
                    (n for n in names
                     if os.path.dirname(path) + "/" + stem + ".cpp" in targets[n].sources),
                    names[0])
                break
            if not folder:
                break
            folder = os.path.dirname(folder)

    faults = []
    library_compiled = set()
    stack = [s for t in libraries.values() for s in t.sources]
    while stack:
        path = stack.pop()
        if path in library_compiled or not os.path.isfile(os.path.join(ROOT, path)):
            continue
        library_compiled.add(path)
        stack.extend(filter(None, (resolve(path, q, n) for q, n in includes_of(path))))

    # A header that no library compiles is test support: it may include what
    # the tests, fuzz targets or benchmarks that compile it reach.
    support_allowed = defaultdict(set)
    for target in targets.values():
        if target.kind == "library":
            continue
        reach = closure(target.deps, targets)
        seen, stack = set(), list(target.sources)
        while stack:
            path = stack.pop()
            if path in seen or not os.path.isfile(os.path.join(ROOT, path)):
                continue
            seen.add(path)
            if path not in library_compiled:
                support_allowed[path] |= reach
            stack.extend(filter(None, (resolve(path, q, n) for q, n in includes_of(path))))

    folder_edges = defaultdict(set)
    for target in libraries.values():
        for dep in target.deps:
            if targets[dep].folder != target.folder:
                folder_edges[target.folder].add(targets[dep].folder)

    for path in sorted(files):
        name = owner.get(path)
        target = targets.get(name)
        if target is None:
            allowed = None
        elif target.kind == "library" and path not in library_compiled and path in support_allowed:
            allowed = {name} | support_allowed[path]
        elif target.kind == "library":
            allowed = {name} | target.deps
        else:
            allowed = closure(target.deps, targets)
        file_folder = target.folder if target else os.path.dirname(path)
        for quote, included in includes_of(path):
            found = resolve(path, quote, included)
            if found is None:
                header = included
                if header in STD_HEADERS or header in INTRINSIC_HEADERS:
                    continue
                if header.startswith(TEST_FRAMEWORK_PREFIXES):
                    if path in library_compiled:
                        faults.append(f"{path}: <{header}> in a file that library {name} compiles")
                    continue
                if path in library_compiled and not path.startswith("platform/"):
                    faults.append(f"{path}: <{header}> is a system header; only platform/ includes those")
                continue
            dep = owner.get(found)
            if dep is None:
                if os.path.dirname(found) != os.path.dirname(path):
                    faults.append(f"{path}: includes {found}, which belongs to no library")
                continue
            if targets[dep].folder != file_folder:
                folder_edges[file_folder].add(targets[dep].folder)
            if allowed is not None and dep not in allowed:
                if target.kind == "library":
                    faults.append(f"{path}: includes {found} of {dep}, which {name} does not list in DEPS")
                else:
                    faults.append(f"{path}: includes {found} of {dep}, which {name} does not reach "
                                  f"through its DEPS")

    # Two folders that depend on each other, directly or through others.
    index, low, on_stack, stack, counter = {}, {}, set(), [], [0]
    components = []

    def strongconnect(node):
        work = [(node, iter(sorted(folder_edges.get(node, ()))))]
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        while work:
            current, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(folder_edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[current] = min(low[current], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[current])
            if low[current] == index[current]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == current:
                        break
                if len(component) > 1:
                    components.append(sorted(component))

    for node in sorted(set(folder_edges) | {f for e in folder_edges.values() for f in e}):
        if node not in index:
            strongconnect(node)
    for component in components:
        faults.append("folders depend on each other: " + ", ".join(component))

    faults += namespace_faults(files, owner, targets, folder_libraries)

    for fault in faults:
        print("check_layers: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
