#!/usr/bin/env python3
"""Runs a user unit's commands as a user's service manager would, for the
system tests (no service manager runs in their containers).

    run_unit.py UNIT_FILE [--stop-after S]

From the unit's [Service] section it takes Environment=, EnvironmentFile=,
WorkingDirectory=, RuntimeDirectory= and the commands ExecCondition=,
ExecStartPre=, ExecStart= and ExecStopPost= (ExecStartPost= waits for a
readiness this runner does not follow, and is left out), with the
specifiers %h, %E, %t and %% and the variable expansion of systemd 252:
"$NAME" as a word of its own becomes the value's words, "${NAME}" inside a
word the value itself, "$$" a dollar sign. As systemd does, a sandboxed
command (one without the "+" prefix) fails with status 226 when a path of
ReadWritePaths=, ReadOnlyPaths= or BindReadOnlyPaths= without the "-"
prefix does not exist; the sandbox itself is not built. HOME, XDG_CONFIG_HOME and
XDG_RUNTIME_DIR come from this process's environment, which the commands
also get (NOTIFY_SOCKET, DISPLAY, ...). The runtime folder is made before
the first command and left in place (as a restart keeps it).

It prints one line per step ("condition: 1", "start: 0", ...) and ends with
the main command's status, or 0 when the condition stopped the start. With
--stop-after S the main command gets SIGTERM after S seconds.
"""
import argparse
import os
import re
import shlex
import signal
import subprocess
import sys


def read_service(path):
    settings = []
    section = None
    with open(path) as unit:
        for raw in unit:
            line = raw.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("["):
                section = line
                continue
            if section == "[Service]":
                key, _, value = line.partition("=")
                settings.append((key, value))
    return settings


def specifiers(text, env):
    table = {
        "h": env["HOME"],
        "E": env.get("XDG_CONFIG_HOME", env["HOME"] + "/.config"),
        "t": env["XDG_RUNTIME_DIR"],
        "%": "%",
    }
    return re.sub(r"%(.)", lambda m: table[m.group(1)], text)


def read_environment_file(path, env):
    optional = path.startswith("-")
    path = path.lstrip("-")
    if not os.path.exists(path):
        if optional:
            return
        sys.exit(f"run_unit: no environment file {path}")
    with open(path) as lines:
        for raw in lines:
            line = raw.strip()
            if not line or line[0] in "#;":
                continue
            key, _, value = line.partition("=")
            words = shlex.split(value)
            env[key.strip()] = " ".join(words)


def expand_command(line, env):
    """The command's words, with its prefixes: ("+", "-", ...)."""
    prefixes = ""
    while line and line[0] in "+-@:!":
        prefixes += line[0]
        line = line[1:]
    words = []
    for word in shlex.split(line):
        whole = re.fullmatch(r"\$([A-Za-z_][A-Za-z0-9_]*)", word)
        if whole:
            words.extend(env.get(whole.group(1), "").split())
            continue
        word = re.sub(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}", lambda m: env.get(m.group(1), ""), word)
        words.append(word.replace("$$", "$"))
    return prefixes, words


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("unit")
    parser.add_argument("--stop-after", type=float)
    args = parser.parse_args()

    env = dict(os.environ)
    settings = read_service(args.unit)
    workdir = None
    sandbox_paths = []
    commands = {name: [] for name in ("ExecCondition", "ExecStartPre", "ExecStart", "ExecStopPost")}
    for key, value in settings:
        value = specifiers(value, env)
        if key == "Environment":
            for assignment in shlex.split(value):
                name, _, text = assignment.partition("=")
                env[name] = text
        elif key == "EnvironmentFile":
            read_environment_file(value, env)
        elif key == "WorkingDirectory":
            workdir = value
        elif key in ("ReadWritePaths", "ReadOnlyPaths", "BindReadOnlyPaths"):
            sandbox_paths.extend(path.split(":")[0] for path in value.split())
        elif key == "RuntimeDirectory":
            env["RUNTIME_DIRECTORY"] = os.path.join(env["XDG_RUNTIME_DIR"], value)
            os.makedirs(env["RUNTIME_DIRECTORY"], mode=0o700, exist_ok=True)
        elif key in commands:
            commands[key].append(value)

    def run(step, line, wait=True):
        prefixes, words = expand_command(line, env)
        missing = [path for path in sandbox_paths if not path.startswith("-") and not os.path.exists(path)]
        if "+" not in prefixes and missing:
            print(f"{step}: 226 (no {missing[0]} for the sandbox)", flush=True)
            return 226
        folder = workdir
        if folder and folder.startswith("-"):
            folder = folder[1:]
            if not os.path.isdir(folder):
                folder = env["HOME"]
        process = subprocess.Popen(words, cwd=folder, env=env)
        if not wait:
            return process
        status = process.wait()
        print(f"{step}: {status}", flush=True)
        return status if "-" not in prefixes else 0

    for line in commands["ExecCondition"]:
        status = run("condition", line)
        if 1 <= status <= 254:
            return 0
    for line in commands["ExecStartPre"]:
        if run("start-pre", line) != 0:
            return 1
    main_process = run("start", commands["ExecStart"][0], wait=False)
    if isinstance(main_process, int):
        status = main_process
    else:
        try:
            status = main_process.wait(timeout=args.stop_after)
        except subprocess.TimeoutExpired:
            main_process.send_signal(signal.SIGTERM)
            status = main_process.wait()
        print(f"start: {status}", flush=True)
    env["SERVICE_RESULT"] = "success" if status == 0 or status == -signal.SIGTERM else "exit-code"
    for line in commands["ExecStopPost"]:
        run("stop-post", line)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
