#!/usr/bin/env python3
"""Makes the source tarball twice, under two umasks, and checks that the two
are the same bytes and what the tarball holds: the files of the commit HEAD,
as committed, but the repository's own (dot-files, .ci/), debian/ and
doc/perf/, with the RPM build file made from its template; names sorted under one
top directory, owner and group 0, modes 644 and 755, the release date as
every time stamp; and that the checksum file matches it. The tarball's
README is true for the tarball: each file or directory of the repository
that it names or links to is in the tarball, and each build target it names
is one that a build of the tarball has, unless the README says, in the same
paragraph or in its section's first, that it is in the repository only. The
RPM build file's Source0 is the tarball's address under the home page."""
import argparse
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile

SKIP = 77  # CTest's SKIP_RETURN_CODE for this test
LEFT_OUT = (".", "debian/", "doc/perf/")


def git(source, *args):
    return subprocess.run(["git", "-C", str(source), *args], capture_output=True, check=True
                          ).stdout


def committed(source):
    """Path -> (mode, blob id) of every file of HEAD that the tarball holds."""
    files = {}
    for entry in git(source, "ls-tree", "-r", "-z", "HEAD").split(b"\0"):
        if entry:
            meta, path = entry.decode().split("\t", 1)
            mode, _, blob = meta.split()
            if not path.startswith(LEFT_OUT):
                files[path] = (mode, blob)
    return files


# What the README says of what only the repository has.
REPOSITORY_ONLY = "in the repository only"


def paragraphs(text):
    """The paragraphs of a Markdown text, each with whitespace made single
    blanks and a fenced code block joined to the paragraph before it, and
    each with the first paragraph of its section."""
    result, current, fence, first = [], [], False, ""
    for line in text.splitlines() + [""]:
        if line.startswith("```"):
            if not fence and not current and result:
                current = [result.pop()[0]]
            fence = not fence
        if line.strip() or fence:
            current.append(line)
            continue
        if current:
            paragraph = " ".join(" ".join(current).split())
            if paragraph.startswith("#"):
                first = None
            elif first is None:
                first = paragraph
            result.append((paragraph, first or ""))
            current = []
    return result


def readme_problems(readme, repository, tarball, has_target):
    """What the tarball's README names that the tarball has not, and does not
    say is in the repository only."""
    problems = []
    for paragraph, first in paragraphs(readme):
        if REPOSITORY_ONLY in paragraph or REPOSITORY_ONLY in first:
            continue
        # A directory is named with a slash ("debian/"), a file by its path.
        names = re.findall(r"\]\(([^)\s#]+)", paragraph) + re.findall(r"`([^`\s]+)`", paragraph)
        for name in names:
            path = name.removeprefix("./")
            if path.endswith("/"):
                path = path.rstrip("/")
            elif path in repository and repository[path] == "dir":
                continue
            if path in repository and path not in tarball:
                problems.append(f"the tarball's README names {name}, which the tarball leaves "
                                f"out, without saying it is {REPOSITORY_ONLY}")
        for target in re.findall(r"--target[ =]([A-Za-z0-9_.-]+)", paragraph):
            if not has_target(target):
                problems.append(f"the tarball's README names the target {target}, which a build "
                                f"of the tarball has not, without saying it is {REPOSITORY_ONLY}")
    return problems


def paths_with_directories(files):
    """Each path of files -> "file", and each directory above one -> "dir"."""
    kinds = {}
    for path in filter(None, files):
        kinds[path] = "file"
        parts = path.split("/")
        for n in range(1, len(parts)):
            kinds.setdefault("/".join(parts[:n]), "dir")
    return kinds


def target_finder(args, tree, work):
    """A function that tells whether the build of the unpacked tree, with its
    tests as the README's test command configures it, has a target."""
    build = work / "configured"
    shutil.rmtree(build, ignore_errors=True)
    result = subprocess.run([args.cmake, "-S", tree, "-B", build, "-G", args.generator,
                             *args.cmake_arg], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"configuring the unpacked tarball failed:\n{result.stdout}{result.stderr}")
    return lambda target: subprocess.run(
        [args.cmake, "--build", build, "--target", target, "--", "-n"],
        capture_output=True).returncode == 0


def blob_id(data):
    return hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()


def make(args, where, umask):
    shutil.rmtree(where, ignore_errors=True)
    where.mkdir(parents=True)
    tarball = where / f"{args.name}.tar.xz"
    previous = os.umask(umask)
    try:
        result = subprocess.run(
            [args.cmake, *args.dist_arg, f"-DWORK_DIR={where / 'stage'}",
             f"-DTARBALL={tarball}", "-P", args.script], capture_output=True, text=True)
    finally:
        os.umask(previous)
    if result.returncode != 0:
        sys.exit(f"dist.cmake failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return tarball


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--script", required=True, help="cmake/dist.cmake")
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--name", required=True, help="the tarball's top directory")
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", required=True, type=int, help="the release date")
    parser.add_argument("--home-url", required=True, help="where the tarballs are published")
    parser.add_argument("--generator", default="Ninja", help="for the build of the tarball")
    parser.add_argument("--cmake-arg", action="append", default=[])
    parser.add_argument("--dist-arg", action="append", default=[])
    args = parser.parse_args()

    source = args.source.resolve()
    try:
        top = pathlib.Path(git(source, "rev-parse", "--show-toplevel").decode().strip())
    except OSError:
        print("git is not installed: the tarball, made from a commit, not checked")
        return SKIP
    except subprocess.CalledProcessError:
        top = None
    if top is None or top.resolve() != source:
        print(f"{source} is not a git work tree: the tarball, made from a commit, not checked")
        return SKIP

    work = args.work.resolve()
    first = make(args, work / "first", 0o022)
    second = make(args, work / "second", 0o077)
    failures = []
    if first.read_bytes() != second.read_bytes():
        failures.append("two runs, under the umasks 022 and 077, give different tarballs")

    data = first.read_bytes()
    sums = pathlib.Path(f"{first}.sha256").read_text()
    if sums != f"{hashlib.sha256(data).hexdigest()}  {first.name}\n":
        failures.append(f"{first.name}.sha256 does not match the tarball: {sums!r}")

    files = committed(source)
    rpm_in, rpm_out = "packaging/ostrel.rpm.in", "packaging/ostrel.spec"
    with tarfile.open(first) as tar:
        members = tar.getmembers()
        names = [m.name for m in members]
        if names != sorted(names, key=lambda n: n.split("/")):
            failures.append("the names are not sorted")
        top_dir = f"{args.name}/"
        if any(not (m.name + "/").startswith(top_dir) for m in members):
            failures.append(f"names outside {top_dir}: "
                            f"{[n for n in names if not (n + '/').startswith(top_dir)]}")
        held = {m.name[len(top_dir):]: m for m in members if m.isfile()}
        want = set(files) - {rpm_in} | {rpm_out}
        if set(held) != want:
            failures.append(f"the tarball lacks {sorted(want - set(held))} and has "
                            f"{sorted(set(held) - want)} too many")
        for m in members:
            executable = m.isdir() or files.get(m.name[len(top_dir):], ("",))[0] == "100755"
            mode = 0o755 if executable else 0o644
            if (m.uid, m.gid, m.uname, m.gname, m.mtime, m.mode) != (0, 0, "", "", args.epoch,
                                                                     mode):
                failures.append(f"{m.name}: owner {m.uid}/{m.gid} ({m.uname}/{m.gname}), "
                                f"time {m.mtime}, mode {m.mode:o}; want 0/0, {args.epoch}, "
                                f"{mode:o}")
        for path, member in sorted(held.items()):
            content = tar.extractfile(member).read()
            if path in files and blob_id(content) != files[path][1]:
                failures.append(f"{path} is not the file of HEAD")
        rpm_file = held.get(rpm_out)
        if rpm_file is not None:
            text = tar.extractfile(rpm_file).read().decode()
            if f"\nVersion:        {args.version}\n" not in text or re.search("@[A-Z_]+@", text):
                failures.append(f"{rpm_out} is not filled with {args.version}")
            tags = dict(re.findall(r"^(Name|Version|URL|Source0):\s*(\S+)$", text, re.M))
            source0 = re.sub(r"%\{(name|version|url)\}",
                             lambda m: tags.get(m.group(1).capitalize() if m.group(1) != "url"
                                                else "URL", ""), tags.get("Source0", ""))
            if source0 != args.home_url + first.name:
                failures.append(f"{rpm_out}: Source0 is {source0}, not the tarball's address "
                                f"{args.home_url + first.name}")
        readme = held.get("README.md")
        if readme is not None:
            unpacked = work / "unpacked"
            shutil.rmtree(unpacked, ignore_errors=True)
            tar.extractall(unpacked)
            repository = paths_with_directories(
                git(source, "ls-tree", "-r", "--name-only", "-z", "HEAD").decode().split("\0"))
            failures += readme_problems(tar.extractfile(readme).read().decode(), repository,
                                        paths_with_directories(held),
                                        target_finder(args, unpacked / args.name, work))

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"{first.name}: {len(held)} files, the same bytes from two runs")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
