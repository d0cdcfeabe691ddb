"""The end-to-end harness: runs the zk binary as a new user would and
compares what it did, byte for byte.

Each case runs in a fresh empty directory (also its HOME), with an
environment holding only PATH, HOME and what the case adds, and with
standard input from /dev/null unless the case gives bytes for it. A case
may write files into its directory first and may name one of them as the
configuration file. Standard output or standard error may be a pipe whose
reader has already gone, and standard output may be /dev/full. The exact
standard output, standard error and exit status are compared; "@DIR@" in
any expected text or argument stands for the case's directory. An expected standard output may also be a
function of the bytes that came, returning None when they are right and a
text saying what is wrong otherwise (for documents too long to spell out)."""

import dataclasses
import os
import shutil
import subprocess
import tempfile

DIR_TOKEN = "@DIR@"


@dataclasses.dataclass
class Case:
    name: str
    args: list
    stdout: object = b""
    stderr: bytes = b""
    status: int = 0
    env: dict = dataclasses.field(default_factory=dict)
    stdin: bytes = None
    files: dict = dataclasses.field(default_factory=dict)
    # The case's file that ZARNOK_CONFIG_PATH names (relative to its directory).
    config: str = None
    # Standard output or standard error as a pipe nobody reads any more.
    stdout_closed: bool = False
    stderr_closed: bool = False
    # Standard output on /dev/full: every write to it fails with ENOSPC.
    stdout_full: bool = False


def as_bytes(value):
    return value if isinstance(value, bytes) else value.encode()


def substitute(value, directory):
    return as_bytes(value).replace(DIR_TOKEN.encode(), directory.encode())


def closed_pipe():
    """The write end of a pipe whose read end is closed."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def run_case(binary, case, timeout=60):
    """Runs `case` and returns a list of failure texts (empty when it passed)."""
    directory = tempfile.mkdtemp(prefix=f"zk_e2e_{os.getpid()}_")
    try:
        for path, contents in case.files.items():
            full = os.path.join(directory, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(as_bytes(contents))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": directory}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        if case.config is not None:
            env["ZARNOK_CONFIG_PATH"] = os.path.join(directory, case.config)
        for key, value in case.env.items():
            env[key] = substitute(value, directory).decode("utf-8", "surrogateescape")
        argv = [os.fsencode(binary)] + [substitute(a, directory) for a in case.args]

        if case.stdout_full:
            stdout = os.open("/dev/full", os.O_WRONLY)
        else:
            stdout = closed_pipe() if case.stdout_closed else subprocess.PIPE
        stderr = closed_pipe() if case.stderr_closed else subprocess.PIPE
        stdin = {"stdin": subprocess.DEVNULL} if case.stdin is None else {"input": case.stdin}
        try:
            result = subprocess.run(argv, **stdin, stdout=stdout, stderr=stderr, env=env, cwd=directory,
                                    timeout=timeout)
        finally:
            for end in (stdout, stderr):
                if isinstance(end, int) and end >= 0:
                    os.close(end)
        failures = []
        got = {"stdout": result.stdout or b"", "stderr": result.stderr or b"", "status": result.returncode}
        if callable(case.stdout):
            problem = case.stdout(got["stdout"])
            if problem is not None:
                failures.append(f"stdout: {problem}")
            checked = ("status", "stderr")
        else:
            checked = ("status", "stdout", "stderr")
        want = {"stdout": None if callable(case.stdout) else substitute(case.stdout, directory),
                "stderr": substitute(case.stderr, directory), "status": case.status}
        for what in checked:
            if got[what] != want[what]:
                failures.append(f"{what}: expected {want[what]!r}, got {got[what]!r}")
        return failures
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def describe(case):
    shown = " ".join(repr(a) if isinstance(a, bytes) else a for a in case.args)
    return f"{case.name} (zk {shown})"
