#!/usr/bin/env bash
# ./run web test: builds the page when needed and runs web/browser-test.mjs in headless chromium,
# driven by playwright-core from npm, installed into a cache outside the clone.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
NPM_DIR=${QM_NPM_CACHE:-$HOME/.cache/quillmoor/npm}
PLAYWRIGHT=playwright-core@1.66.1
if [ ! -f "$NPM_DIR/node_modules/playwright-core/package.json" ] ||
   ! grep -q '"version": "1.66.1"' "$NPM_DIR/node_modules/playwright-core/package.json"; then
  mkdir -p "$NPM_DIR"
  [ -f "$NPM_DIR/package.json" ] || echo '{"name":"qm-web-test-tools","private":true}' > "$NPM_DIR/package.json"
  echo "web test: installing $PLAYWRIGHT into $NPM_DIR" >&2
  npm install --prefix "$NPM_DIR" --no-audit --no-fund "$PLAYWRIGHT" >&2
fi
"$ROOT/tools/web/web.sh" build
export QM_WEB_OUT=${QM_WEB_OUT:-$ROOT/build/web}
# The test script imports playwright-core from the cache: node resolves it beside the script.
mkdir -p "$ROOT/build/web-test-run"
cp "$ROOT/web/browser-test.mjs" "$ROOT/build/web-test-run/browser-test.mjs"
ln -sfn "$NPM_DIR/node_modules" "$ROOT/build/web-test-run/node_modules"
exec node "$ROOT/build/web-test-run/browser-test.mjs"
