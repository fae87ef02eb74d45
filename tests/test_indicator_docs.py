"""docs/indicators.md's table of types is generated from the catalogue, never edited by hand."""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
SCRIPT = ROOT / "scripts" / "gen_indicator_docs.py"


def test_the_table_of_types_is_up_to_date():
    done = subprocess.run([sys.executable, str(SCRIPT), "--check"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


def test_the_table_has_one_row_per_catalogue_line():
    catalogue = re.findall(r"^TARVEL_TYPE\((\w+),", (ROOT / "tarvel-core/src/catalogue.def").read_text(), re.M)
    doc = (ROOT / "docs/indicators.md").read_text()
    region = doc[doc.index("<!-- BEGIN types"):doc.index("<!-- END types -->")]
    rows = re.findall(r"^\| (\w+) \| \w+ \| [CRSU -]+ \|", region, re.M)
    assert sorted(rows) == catalogue
