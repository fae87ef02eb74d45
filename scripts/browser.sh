#!/usr/bin/env bash
# Optional: installs headless Chromium (Debian's package, a few hundred MB) so that the HTML report
# tests that render the page in a browser run instead of being skipped.
set -euo pipefail
if command -v chromium >/dev/null; then
  echo "== chromium is installed: $(chromium --version 2>/dev/null)"
  exit 0
fi
echo "== installing chromium"
_sudo=""; [ "$(id -u)" = 0 ] || _sudo="sudo"
$_sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $_sudo apt-get install -y -qq chromium >/dev/null
chromium --version 2>/dev/null
