#!/usr/bin/env python3
"""tolvane-mail decode of a Spanish message, many times: how it ended, engine processes alive once it
has ended, the extension's status record stored, temporary files left."""
import argparse, json, os, shutil, signal, subprocess, sys, tempfile, threading, time
sys.path.insert(0, os.path.dirname(__file__))
from quit_during_decode import comm, sample_descendants, GROUP
from quit_loop import environment

def run_once(build, source):
    home = tempfile.mkdtemp(prefix="tolvane-dec-")
    env = environment(home)
    mail = os.path.join(build, "lib/tolvane/Mail.app/tolvane-mail")
    subprocess.run([os.path.join(build, "bin/tolvane-first-settings")], env=env, check=True,
                   capture_output=True)
    subprocess.run([mail, "enable-extension", "Tolvane.app/TolvaneExtension.appex"], env=env,
                   check=True, capture_output=True)
    proc = subprocess.Popen([mail, "decode", os.path.join(source, "resources/mail/02-es-asturias-plain.eml")],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen, t = sample_descendants(proc, every=0.02)
    rc = proc.wait(timeout=120)
    t.join()
    alive = [p for p in seen if (lambda n, s: n and s != "Z" and any(
        k in n for k in ("apertium", "lt-", "cg-", "hfst")))(*comm(p))]
    for p in alive:
        try: os.kill(p, signal.SIGKILL)
        except OSError: pass
    suite = os.path.join(env["XDG_CONFIG_HOME"], "tolvane", GROUP, GROUP + ".json")
    try:
        record = "TolvaneExtension.Status" in json.load(open(suite))
    except Exception:
        record = False
    temps = [f for r, d, fs in os.walk(home) for f in fs if ".tmp-" in f]
    shutil.rmtree(home, ignore_errors=True)
    return rc, len(alive), record, len(temps)

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--runs", type=int, default=40)
    args = parser.parse_args()
    t = {"runs": 0, "signal_deaths": 0, "runs_with_engines_alive": 0, "record_missing": 0,
         "runs_with_temporaries": 0}
    for i in range(args.runs):
        rc, alive, record, temps = run_once(args.build, args.source)
        t["runs"] += 1
        t["signal_deaths"] += rc < 0
        t["runs_with_engines_alive"] += alive > 0
        t["record_missing"] += not record
        t["runs_with_temporaries"] += temps > 0
    print(json.dumps(t))

if __name__ == "__main__":
    main()
