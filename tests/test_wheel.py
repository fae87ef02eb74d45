"""The wheel that scripts/wheel.sh builds installs into a fresh virtual environment, with no compiler and
no network, and runs the demo there. The test command builds the wheel and names it in TARVEL_WHEEL;
without it the test is skipped."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

WHEEL = os.environ.get("TARVEL_WHEEL")


@pytest.mark.skipif(not WHEEL, reason="TARVEL_WHEEL names no wheel (scripts/wheel.sh builds one)")
def test_the_wheel_installs_and_runs_the_demo_without_a_compiler(tmp_path):
    wheel = Path(WHEEL)
    assert wheel.name.endswith(".whl") and "abi3" in wheel.name and "manylinux" in wheel.name, wheel.name
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(venv)], check=True)
    python = venv / "bin" / "python"
    # pip from this interpreter installs into the new environment; no index, no build step.
    subprocess.run([sys.executable, "-m", "pip", "--python", str(python), "install", "-q", "--no-index", "--no-deps",
                    str(wheel)], check=True)
    # No compiler on the path, and away from the source tree, so that nothing but the wheel is imported.
    env = {"PATH": str(venv / "bin"), "HOME": str(tmp_path), "CC": "false", "CXX": "false"}
    done = subprocess.run([str(python), "-m", "tarvel_impact", "demo", "--bars", "300"], cwd=tmp_path, env=env,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("tarvel-impact 0.2.0") and "liquidity_consumed" in done.stdout
    where = subprocess.run([str(python), "-c", "import tarvel_impact; print(tarvel_impact.__file__)"], cwd=tmp_path,
                           env=env, capture_output=True, text=True, check=True).stdout
    assert str(venv) in where
    # The column module and the generated stub of tarvel_impact.ta are installed beside the host module.
    check = ("import array, pathlib, tarvel_impact\nfrom tarvel_impact import _columns\n"
             "v, _ = _columns.compute('Sma', [2], 3, None, None, None, None, array.array('d', [1, 2, 3]), None, None)\n"
             "print(list(memoryview(v).cast('d')))\n"
             "print((pathlib.Path(tarvel_impact.__file__).parent / 'ta.pyi').is_file())\n")
    done = subprocess.run([str(python), "-c", check], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:2] == ["[nan, 1.5, 2.5]", "True"]
