#!/usr/bin/env python3
"""Quits Mail (with the plug-in, a message being decoded) or the application many times, offscreen,
alternating the ways a program is asked to end; counts signal deaths, engine processes alive once the
program has ended, and temporary files left."""
import argparse, json, os, shutil, signal, subprocess, sys, tempfile, threading, time
sys.path.insert(0, os.path.dirname(__file__))
from quit_during_decode import comm, sample_descendants, set_spanish_never, GROUP

def environment(home):
    env = dict(os.environ)
    for name, sub in [("HOME", ""), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                      ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                      ("XDG_RUNTIME_DIR", "run")]:
        env[name] = os.path.join(home, sub) if sub else home
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["TOLVANE_LOG_LEVEL"] = "info"
    env["TOLVANE_DESKTOP_REGISTRATION"] = "0"
    env["TOLVANE_TELEMETRY_ENDPOINT"] = "https://127.0.0.1:9/"
    env.pop("DISPLAY", None)
    return env

def run_once(program, build, source, way):
    home = tempfile.mkdtemp(prefix="tolvane-loop-")
    env = environment(home)
    subprocess.run([os.path.join(build, "bin/tolvane-first-settings")], env=env, check=True,
                   capture_output=True)
    mail = os.path.join(build, "lib/tolvane/Mail.app/tolvane-mail")
    log = open(os.path.join(home, "err.log"), "w+")
    if program == "mail":
        subprocess.run([mail, "enable-extension", "Tolvane.app/TolvaneExtension.appex"], env=env,
                       check=True, capture_output=True)
        os.makedirs(os.path.join(home, "box", "cur"))
        eml = os.path.join(source, "resources/mail/02-es-asturias-plain.eml")
        proc = subprocess.Popen([mail, "--mailbox", os.path.join(home, "box"), eml], env=env,
                                stdout=subprocess.DEVNULL, stderr=log)
        ready = os.environ.get("QUIT_WHEN", "Decode #1 begin")
    else:
        proc = subprocess.Popen([os.path.join(build, "lib/tolvane/Tolvane.app/Tolvane")], env=env,
                                stdout=subprocess.DEVNULL, stderr=log)
        ready = "Registered main window"
    seen, sampler = sample_descendants(proc)
    deadline = time.time() + 60
    while time.time() < deadline and proc.poll() is None:
        log.seek(0)
        if ready in log.read():
            break
        time.sleep(0.01)
    if program == "mail":
        set_spanish_never(env["XDG_CONFIG_HOME"])
    if way == "socket":
        # Mail's control socket: the application's way of quitting it.
        subprocess.run([sys.executable, "-c", "import socket,os,sys\n"
                        "s=socket.socket(socket.AF_UNIX);s.connect(sys.argv[1]);"
                        "s.sendall(b'{\"command\":\"quit\"}\\n');s.recv(4096)",
                        os.path.join(env["XDG_RUNTIME_DIR"], "tolvane-mail", "instance.sock")],
                       env=env, capture_output=True, timeout=30)
    else:
        proc.send_signal({"TERM": signal.SIGTERM, "HUP": signal.SIGHUP, "INT": signal.SIGINT}[way])
    try:
        rc = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill(); rc = proc.wait()
    sampler.join()
    alive = [p for p in seen if (lambda n, s: n and s != "Z" and any(
        k in n for k in ("apertium", "lt-", "cg-", "hfst")))(*comm(p))]
    time.sleep(1)
    alive_later = [p for p in alive if (lambda n, s: n and s != "Z")(*comm(p))]
    for p in alive:
        try: os.kill(p, signal.SIGKILL)
        except OSError: pass
    temps = [os.path.join(r, f) for r, d, fs in os.walk(home) for f in fs if ".tmp-" in f]
    suite = os.path.join(env["XDG_CONFIG_HOME"], "tolvane", GROUP, GROUP + ".json")
    try:
        record = "TolvaneExtension.Status" in json.load(open(suite))
    except Exception:
        record = False
    result = {"record": record, "engines_1s_later": len(alive_later), "signal": -rc if rc < 0 else 0, "status": rc, "engines": len(alive),
              "temporaries": len(temps)}
    if rc < 0 or alive or temps:
        result["home"] = home
    else:
        shutil.rmtree(home, ignore_errors=True)
    return result

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", choices=["mail", "app"], required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--runs", type=int, default=1000)
    args = parser.parse_args()
    ways = ["TERM", "HUP", "INT"] if args.program == "app" else ["socket", "TERM", "HUP", "INT"]
    if os.environ.get("QUIT_WAYS"):
        ways = os.environ["QUIT_WAYS"].split(",")
    totals = {"runs": 0, "signal_deaths": 0, "engines_alive": 0, "temporaries": 0, "not_zero": 0,
              "record_missing": 0}
    for i in range(args.runs):
        way = ways[i % len(ways)]
        r = run_once(args.program, args.build, args.source, way)
        totals["runs"] += 1
        totals["signal_deaths"] += 1 if r["signal"] else 0
        totals["engines_alive"] += r["engines"]
        totals["temporaries"] += r["temporaries"]
        totals["not_zero"] += 1 if r["status"] != 0 else 0
        totals["record_missing"] += 0 if r["record"] else 1
        totals["engines_1s_later"] = totals.get("engines_1s_later", 0) + r["engines_1s_later"]
        if r["signal"] or r["engines"] or r["temporaries"] or r["status"] != 0:
            print(i + 1, way, json.dumps(r), flush=True)
        if (i + 1) % 50 == 0:
            print("after", i + 1, json.dumps(totals), flush=True)
    print("done", json.dumps(totals), flush=True)

if __name__ == "__main__":
    main()
