#!/usr/bin/env bash
# install_test.sh BUILD BINDIR LIBDIR DATADIR: installs BUILD under a scratch prefix and checks the
# installed program: launchers, application folder, dictionary, configuration, desktop entry, icon.
set -euo pipefail
build=$1 bindir=$2 libdir=$3 datadir=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
app=$prefix/$libdir/zorvik-astrology-dictionary
for f in ZorvikFreeAstrologyDictionary zorvik-dict astrology.dll ZorvikFreeAstrologyDictionary.ini start.html help.html pages.css; do
    [[ -f $app/$f ]] || fail "$app/$f is missing"
done
# The configuration lives in <prefix>/etc, linked beside the executables.
[[ $(readlink -f "$app/ZorvikFreeAstrologyDictionary.ini") == \
    "$prefix/etc/zorvik-astrology-dictionary/ZorvikFreeAstrologyDictionary.ini" ]] ||
    fail "the configuration is not linked into $prefix/etc"
for f in ZorvikFreeAstrologyDictionary zorvik-dict; do
    [[ -L $prefix/$bindir/$f ]] || fail "launcher $prefix/$bindir/$f is missing"
    [[ $(readlink -f "$prefix/$bindir/$f") == "$(readlink -f "$app/$f")" ]] || fail "launcher $f points elsewhere"
done
desktop=$prefix/$datadir/applications/zorvik-astrology-dictionary.desktop
[[ -f $desktop ]] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f $prefix/$datadir/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no icon named $icon"
exec=$(sed -n 's/^Exec=//p' "$desktop" | cut -d' ' -f1)
[[ -x $prefix/$bindir/$exec ]] || fail "the desktop entry runs $exec, which is not installed"

# The installed tool, started through its launcher, finds the configuration and the dictionary
# beside it, and the shipped dictionary opens with the configured password.
unset ZORVIK_CONFIG ZORVIK_DB_PASSWORD
out=$("$prefix/$bindir/zorvik-dict" lookup "$app/astrology.dll" "Aries") || fail "lookup in the installed dictionary failed"
[[ $out == https://* ]] || fail "unexpected lookup result: $out"
echo "installed layout under $prefix is complete"
