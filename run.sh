#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts lerk.
#   ./run.sh          the program on this workstation's installation (aliases in ~/.config/lerk)
#   ./run.sh --demo   the program on a separate demo installation filled with generated data
set -euo pipefail
cd "$(dirname "$0")"

demo=0
args=()
for a in "$@"; do
  if [ "$a" = "--demo" ]; then demo=1; else args+=("$a"); fi
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "lerk potřebuje grafický displej, žádný tu není; bez displeje jej spusťte takto: xvfb-run -a ./run.sh $*" >&2
  exit 1
fi

./scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLERK_BUILD_TESTS=OFF -DLERK_BUILD_BENCH=OFF
cmake --build build-release
bin=build-release/bin

if [ "$demo" = 1 ]; then
  # A separate installation of its own: configuration, shared and local data under one directory.
  DEMO="${LERK_DEMO_DIR:-$HOME/.local/share/lerk-demo}"
  export LERK_CONFIG_DIR="$DEMO/config"
  if [ ! -f "$LERK_CONFIG_DIR/aliases.ini" ]; then
    mkdir -p "$LERK_CONFIG_DIR" "$DEMO/data" "$DEMO/dataLO"
    printf '[DevaReru]\nPATH=%s\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=%s\nDRIVER=SQLITE\n' \
      "$DEMO/data" "$DEMO/dataLO" > "$LERK_CONFIG_DIR/aliases.ini"
  fi
  "$bin/lerk-tool" init > /dev/null
  if [ "$("$bin/lerk-tool" count Os)" = "0" ]; then
    echo "Ukázková data se generují do $DEMO ..."
    "$bin/lerk-tool" gen-data --protocols 3000
  fi
  if [ "$("$bin/lerk-tool" count Hesla)" = "0" ]; then
    # Users of every level; the local parameters preselect the administrator in the login window.
    "$bin/lerk-tool" sql "INSERT INTO Hesla (Jmeno, Heslo, Kod) VALUES ('Správce', 'spravce', 3)" > /dev/null
    "$bin/lerk-tool" sql "INSERT INTO Hesla (Jmeno, Heslo, Kod) VALUES ('Technik', 'technik', 2)" > /dev/null
    "$bin/lerk-tool" sql "INSERT INTO Hesla (Jmeno, Heslo, Kod, OS) VALUES ('Středisko 01', 'os01', 2, 'OS=''01''')" > /dev/null
    "$bin/lerk-tool" sql "INSERT INTO Hesla (Jmeno, Heslo, Kod) VALUES ('Host', 'host', 1)" > /dev/null
    if [ "$("$bin/lerk-tool" count PARAM)" = "0" ]; then
      "$bin/lerk-tool" sql --alias LerkLO "INSERT INTO PARAM (P_jmeno) VALUES ('Správce')" > /dev/null
    fi
    echo "Uživatelé ukázky: Správce/spravce (úroveň 3), Technik/technik (2), Středisko 01/os01 (2, jen OS 01), Host/host (1)"
  fi
fi

exec "$bin/lerk" ${args[@]+"${args[@]}"}
