"""The HTML report: one self-contained file with the charts, metrics, impact statistics and trades."""

import json
import os
import re
import shutil
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path

import pytest

from tarvel_impact import Report, backtest
from tarvel_impact.__main__ import main
from tarvel_impact.report import METRIC_LABELS
from tarvel_impact.sample import sample_data

pytest.importorskip("plotly")

ROOT = Path(__file__).resolve().parents[1]
SPEC = json.loads((ROOT / "python/tarvel_impact/data/sma_crossover.json").read_text())
BROWSER = next((b for b in ("chromium", "chromium-headless-shell", "google-chrome") if shutil.which(b)), None)


class Page(HTMLParser):
    """Tags with their attributes, script bodies, and the text outside scripts."""

    def __init__(self, text):
        super().__init__()
        self.tags, self.scripts, self.markup = [], [], []
        self._in_script = False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))
        self._in_script = tag == "script"
        if self._in_script:
            self.scripts.append("")

    def handle_endtag(self, tag):
        if tag == "script":
            self._in_script = False

    def handle_data(self, data):
        if self._in_script:
            self.scripts[-1] += data
        else:
            self.markup.append(data)


@pytest.fixture(scope="module")
def run():
    data = sample_data(bars=1200)
    report = backtest(SPEC, data["candles"], books=data["books"], trades=data["trades"], derivs=data["derivs"],
                      capital=data["capital"])
    assert report.metrics["num_trades"] >= 3
    return report


@pytest.fixture(scope="module")
def page_file(run, tmp_path_factory):
    return run.to_html(tmp_path_factory.mktemp("html") / "report.html")


def test_the_file_needs_nothing_from_outside(page_file):
    page = Page(page_file.read_text(encoding="utf-8"))
    for tag, attrs in page.tags:
        assert tag not in ("link", "iframe", "img", "object", "embed", "base"), tag
        for name in ("src", "href", "data", "action", "poster", "srcset", "xlink:href"):
            value = (attrs.get(name) or "").strip().lower()
            assert not value or value.startswith(("#", "data:")), (tag, name, value)
    # The plotting library comes first, inlined whole; the rest of the page names no address at all.
    library, *figures = page.scripts
    assert len(library) > 1_000_000 and "Plotly" in library
    assert len(figures) == 2
    for text in figures + ["".join(page.markup)]:
        assert not re.search(r"https?://|url\(", text)


def test_the_page_shows_metrics_impact_and_every_trade(run, page_file):
    text = page_file.read_text(encoding="utf-8")
    page = Page(text)
    markup = " ".join(page.markup)
    for label in METRIC_LABELS.values():
        assert label in markup
    assert f"{run.metrics['return_pct']:,.4f}" in markup and f"{run.metrics['num_trades']}" in markup
    assert f"{run.impact_stats['avg_slippage_bps']:,.4f}" in markup
    assert f"{run.impact_stats['liquidity_consumed']:,.2f}" in markup
    rows = [attrs for tag, attrs in page.tags if tag == "tr"]
    assert len(rows) == 1 + run.metrics["num_trades"]
    assert f"Trades ({run.metrics['num_trades']})" in markup
    # The charts: price with entries, exits and trade segments; equity; drawdown; slippage by size.
    price, fills = page.scripts[1:]
    for name in ('"candlestick"', '"long entry"', '"exit"', '"equity"', '"drawdown"'):
        assert name in price
    assert '"entry, buy"' in fills and '"exit, sell"' in fills and "fill size" in fills
    assert f"{len(run.fills())} fills of entries and signal exits" in markup


def test_a_report_without_its_inputs_still_renders(run, tmp_path):
    bare = Report.from_json(run.json)
    text = bare.to_html(tmp_path / "bare.html", title="Bare <report>").read_text(encoding="utf-8")
    page = Page(text)
    assert "<title>Bare &lt;report&gt;</title>" in text
    assert "No fills to show" in " ".join(page.markup)
    assert len(page.scripts) == 2 and '"equity"' in page.scripts[1] and '"candlestick"' not in page.scripts[1]


@pytest.mark.parametrize("with_books, wording", [
    (True, "each against the mid of the order book it met."),
    (False, "the run met no order book"),
])
def test_the_fill_note_says_what_the_slippage_is_measured_against(with_books, wording, tmp_path):
    data = sample_data(bars=1200)
    spec = {**SPEC, "book_model": {"kind": "linear_impact", "coef": 0.1}} if not with_books else SPEC
    report = backtest(spec, data["candles"], books=data["books"] if with_books else None, capital=data["capital"])
    assert len(report.fills()) > 0
    text = report.to_html(tmp_path / "r.html").read_text(encoding="utf-8")
    assert wording in text


def test_without_plotly_the_error_says_what_to_install(run, tmp_path, monkeypatch):
    monkeypatch.setitem(sys.modules, "plotly", None)
    with pytest.raises(ImportError, match=r"tarvel-impact\[plot\]"):
        run.to_html(tmp_path / "x.html")
    assert not (tmp_path / "x.html").exists()


def test_the_command_line_writes_it(tmp_path, capsys):
    code = main(["demo", "--bars", "600", "--html", str(tmp_path / "demo.html")])
    out = capsys.readouterr().out
    assert code == 0 and f"wrote {tmp_path / 'demo.html'}" in out
    assert len(Page((tmp_path / "demo.html").read_text(encoding="utf-8")).scripts) == 3


# The test command installs Chromium and sets TARVEL_REQUIRE_BROWSER, so that a missing browser fails
# there instead of skipping; TARVEL_SCREENSHOT_DIR keeps the screenshot for a look.
@pytest.mark.skipif(BROWSER is None and not os.environ.get("TARVEL_REQUIRE_BROWSER"),
                    reason="no headless Chromium (scripts/browser.sh installs it)")
def test_it_renders_in_a_browser_with_the_network_cut_off(page_file, tmp_path):
    assert BROWSER is not None, "TARVEL_REQUIRE_BROWSER is set but no Chromium is installed"
    flags = [BROWSER, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--enable-logging=stderr",
             "--v=0", "--host-resolver-rules=MAP * ~NOTFOUND", "--virtual-time-budget=10000"]
    url = page_file.resolve().as_uri()
    done = subprocess.run(flags + ["--dump-dom", url], capture_output=True, text=True, timeout=180)
    assert done.returncode == 0, done.stderr[-2000:]
    assert "Uncaught" not in done.stderr, done.stderr[-2000:]
    # The page logs nothing to its console: no error, no warning.
    console = [line for line in done.stderr.splitlines() if "CONSOLE" in line]
    assert not console, "\n".join(console[:10])
    # Plotly marks every plot it drew and gives it SVG layers: both charts were drawn.
    assert len(re.findall(r'class="[^"]*\bjs-plotly-plot\b', done.stdout)) == 2
    assert done.stdout.count('class="main-svg"') >= 2
    shot = Path(os.environ.get("TARVEL_SCREENSHOT_DIR") or tmp_path) / "report.png"
    subprocess.run(flags + ["--window-size=1400,2600", f"--screenshot={shot}", url], capture_output=True,
                   timeout=180, check=True)
    assert shot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n" and shot.stat().st_size > 50_000
