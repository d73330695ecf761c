#!/usr/bin/env bash
# package_test.sh BUILD VERSION APPSTREAM_ID: builds the Debian package from BUILD, checks its
# control data and lintian's verdict, unpacks it into a scratch root and runs what it holds: the
# tool against the unpacked dictionary and configuration, the AppStream metadata through
# appstreamcli, the manual pages through man.
set -euo pipefail
build=$1 version=$2 appstream_id=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$scratch/out/zorvik-astrology-dictionary_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$scratch/out"; fail "no package named $(basename "$deb")"; }

# The run-time dependencies come from the binaries.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6webenginewidgets6; do
    [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
        fail "Depends lacks $library: $depends"
done
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version is not $version"

# lintian: no error (warnings are printed for the reader).
lintian --fail-on error --tag-display-limit 0 "$deb" 2>/dev/null >"$scratch/lintian.log" ||
    { cat "$scratch/lintian.log"; fail "lintian reports errors"; }
cat "$scratch/lintian.log"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
app=$root/usr/lib/zorvik-astrology-dictionary
share=$root/usr/share
ini=/etc/zorvik-astrology-dictionary/ZorvikFreeAstrologyDictionary.ini
for f in "$app/ZorvikFreeAstrologyDictionary" "$app/zorvik-dict" "$app/astrology.dll" "$root$ini" \
    "$share/applications/zorvik-astrology-dictionary.desktop" \
    "$share/icons/hicolor/scalable/apps/zorvik-astrology-dictionary.svg" \
    "$share/metainfo/$appstream_id.metainfo.xml" "$share/man/man1/zorvik-dict.1.gz" \
    "$share/man/man1/ZorvikFreeAstrologyDictionary.1.gz" "$share/bash-completion/completions/zorvik-dict" \
    "$share/doc/zorvik-astrology-dictionary/copyright" "$share/doc/zorvik-astrology-dictionary/changelog.gz"; do
    [[ -e $f ]] || fail "${f#"$root"} is not in the package"
done

# The configuration is a conffile in /etc, linked beside the executables.
[[ $(readlink "$app/ZorvikFreeAstrologyDictionary.ini") == "$ini" ]] || fail "the configuration is not linked to $ini"
[[ $(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles) == "$ini" ]] || fail "$ini is not a conffile"

# The unpacked tool, through its launcher, finds the unpacked dictionary; the link beside it leads
# to the system's /etc, so the unpacked configuration is named. The user's folders are empty
# scratch folders, so no copy of the user's own is read.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_CONFIG_HOME=$scratch/home/config
export ZORVIK_CONFIG=$root$ini
unset ZORVIK_DB_PASSWORD
mkdir -p "$HOME"
out=$("$root/usr/bin/zorvik-dict" lookup "$app/astrology.dll" Aries) || fail "lookup in the unpacked dictionary failed"
[[ $out == https://* ]] || fail "unexpected lookup result: $out"
# Without FILE, the configured dictionary: the unpacked one.
[[ $("$root/usr/bin/zorvik-dict" lookup Aries) == "$out" ]] || fail "lookup in the configured dictionary failed"
[[ $("$root/usr/bin/zorvik-dict" --version) == "zorvik-dict $version" ]] || fail "--version is not $version"

# The AppStream metadata validates, names the unpacked desktop entry, and carries the version.
appstreamcli validate --no-net "$share/metainfo/$appstream_id.metainfo.xml" || fail "appstreamcli validate failed"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$share/metainfo/$appstream_id.metainfo.xml")
[[ -f $share/applications/$launchable ]] || fail "the launchable $launchable is not in the package"
grep -q "<release version=\"$version\"" "$share/metainfo/$appstream_id.metainfo.xml" || fail "no release $version"

# The manual pages render without a warning and carry their sections.
for page in zorvik-dict ZorvikFreeAstrologyDictionary; do
    text=$(MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" 2>"$scratch/man.err") ||
        fail "man -l $page failed"
    [[ ! -s $scratch/man.err ]] || { cat "$scratch/man.err"; fail "man warns on $page"; }
    for section in NAME SYNOPSIS DESCRIPTION CONFIGURATION FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        grep -q "^$section" <<<"$text" || fail "$page(1) has no $section section"
    done
done
# The tool's manual page names every command and option the tool lists.
usage=$("$root/usr/bin/zorvik-dict" help)
manual=$(MANWIDTH=200 man -l "$share/man/man1/zorvik-dict.1.gz" 2>/dev/null)
for command in $(sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$usage"); do
    grep -Eq "^ +$command( |$)" <<<"$manual" || fail "zorvik-dict(1) does not describe $command"
done
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    grep -q -- "$option" <<<"$manual" || fail "zorvik-dict(1) does not describe $option"
done
echo "package $(basename "$deb") is complete"
