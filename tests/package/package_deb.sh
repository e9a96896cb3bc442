#!/usr/bin/env bash
# Usage: package_deb.sh CPACK CPACK_CONFIG VERSION
# Makes the .deb of an already built tree, unpacks it into a scratch root with dpkg -x and runs the
# programs found there. Exits non-zero with the reason on the first thing that is wrong.
set -euo pipefail
cpack=$1 config=$2 version=$3

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "CHYBA: $*" >&2; exit 1; }

"$cpack" --config "$config" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack selhal"; }
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack nenapsal právě jeden balíček .deb"
deb=${debs[0]}

# The libraries come from dpkg-shlibdeps; what is loaded without linking must be named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6sql6 libzip libsqlite3 libqt6sql6-sqlite qt6-translations-l10n; do
  grep -q "$needed" <<<"$depends" || fail "závislosti balíčku neuvádějí $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "verze balíčku není $version-1"

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/lerk usr/bin/lerk-tool usr/libexec/lerk/SERVIS/PDXRBLD \
            usr/share/lerk/frf/Zavada-1Q.frf usr/share/lerk/help/index.html \
            usr/share/applications/cz.lerk.Lerk.desktop usr/share/metainfo/cz.lerk.Lerk.metainfo.xml \
            usr/share/icons/hicolor/48x48/apps/lerk.png usr/share/icons/hicolor/256x256/apps/lerk.png \
            usr/share/man/man1/lerk-tool.1.gz; do
  [ -e "$root/$file" ] || fail "balíček neobsahuje $file"
done
[ -x "$root/usr/libexec/lerk/SERVIS/PDXRBLD" ] || fail "PDXRBLD není spustitelný"
[ ! -e "$root/usr/bin/frf" ] && [ ! -e "$root/usr/bin/help" ] || fail "zdroje leží vedle programu"
grep -qx 'Exec=lerk' "$root/usr/share/applications/cz.lerk.Lerk.desktop" || fail "položka menu nespouští lerk"
grep -qx 'Icon=lerk' "$root/usr/share/applications/cz.lerk.Lerk.desktop" || fail "položka menu nemá ikonu lerk"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/cz.lerk.Lerk.metainfo.xml" >/dev/null \
    || fail "metainfo neprošla kontrolou appstreamcli"
fi

export HOME="$work/home"
unset LERK_CONFIG_DIR
mkdir -p "$HOME"
# An installed program cannot write beside itself, so its data go to ~/.local/share/lerk. Root writes
# anywhere, so only another user sees that rule here.
if [ "$(id -u)" -ne 0 ]; then chmod a-w "$root/usr/bin"; fi

tool="$root/usr/bin/lerk-tool"
"$tool" --version >"$work/version.txt" || fail "lerk-tool --version selhal"
head -n1 "$work/version.txt" | grep -q "^lerk-tool $version " || fail "lerk-tool --version: $(head -n1 "$work/version.txt")"
expect_line() {
  grep -qxF "$1" "$work/version.txt" || { cat "$work/version.txt" >&2; fail "lerk-tool --version neuvádí \"$1\""; }
}
expect_line "Nápověda: $root/usr/share/lerk/help"
expect_line "Šablony sestav: $root/usr/share/lerk/frf"
expect_line "Servisní nástroje: $root/usr/libexec/lerk/SERVIS"

"$tool" init >"$work/init.txt" || fail "lerk-tool init selhal"
if [ "$(id -u)" -ne 0 ]; then
  grep -qxF "DevaReru	$HOME/.local/share/lerk/data" "$work/init.txt" \
    || { cat "$work/init.txt" >&2; fail "data nainstalovaného programu nejsou v ~/.local/share/lerk"; }
fi
"$tool" gen-data --protocols 20 --seed 3 >/dev/null || fail "lerk-tool gen-data selhal"
# A report reads its template from the installed share/lerk/frf.
"$tool" report 10 --pdf "$work/report.pdf" >"$work/report.txt" 2>&1 || { cat "$work/report.txt"; fail "sestava 10 se nevytiskla"; }
[ "$(head -c4 "$work/report.pdf")" = "%PDF" ] || fail "sestava 10 není PDF"

shots="$work/shots"
timeout 600 "$root/usr/bin/lerk" --screenshot "$shots" >"$work/lerk.log" 2>&1 || { cat "$work/lerk.log"; fail "lerk --screenshot selhal"; }
for picture in splash.png login.png main.png; do
  [ -s "$shots/$picture" ] || { cat "$work/lerk.log"; fail "lerk --screenshot neuložil $picture"; }
done
echo "Balíček $(basename "$deb") v pořádku."
