#!/usr/bin/env bash
# Pictures of the dialogs and a sample list under Xvfb, into docs/screenshots/ (needs xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target dialog_screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" build/default/tests/dialog_screenshots docs/screenshots
