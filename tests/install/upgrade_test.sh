#!/usr/bin/env bash
# upgrade_test.sh BUILD BINDIR LIBDIR: installs BUILD under a scratch prefix, then plays a user
# (nobody, who cannot write the installed files) through an update and two package upgrades of
# the installed dictionary: the new rows reach the user's copy on the next start of the tool, the
# user's own rows stay, and a broken upgrade leaves the copy as it was.
set -euo pipefail
build=$1 bindir=$2 libdir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() { echo "FAIL: $*"; exit 1; }

prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
app=$prefix/$libdir/zorvik-astrology-dictionary
tool=$prefix/$bindir/zorvik-dict
home=$scratch/home
mkdir -p "$home"
chown nobody:nogroup "$home"
copy=$home/.local/share/ZorvikFreeAstrologyDictionary/astrology.dll
unset ZORVIK_CONFIG ZORVIK_DB_PASSWORD

as_user() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$tool" "$@"
}
# A dictionary made by the installed tool (as root, with the installed configuration's password)
# from CSV lines of Key,Link,Names after the header.
make_dictionary() {
    local file=$1
    shift
    printf 'Key,Link,Names\n' >"$scratch/rows.csv"
    printf '%s\n' "$@" >>"$scratch/rows.csv"
    rm -f "$file"
    "$tool" create "$file" --from "$scratch/rows.csv" >/dev/null
}
# A package upgrade: the shipped rows and more, put in place as dpkg does, by a rename.
"$tool" export "$app/astrology.dll" | tail -n +2 >"$scratch/shipped.csv"
mapfile -t shipped <"$scratch/shipped.csv"
upgrade() {
    make_dictionary "$scratch/new.dll" "${shipped[@]}" "$@"
    chmod 644 "$scratch/new.dll"
    mv "$scratch/new.dll" "$app/astrology.dll"
}

# A user who never updated reads the installed dictionary; nothing is made for them.
[[ $(as_user lookup Aries) == https://* ]] || fail "lookup in the installed dictionary failed"
[[ ! -e $copy ]] || fail "a look-up made a copy"

# The first update that adds rows makes the user's copy; the installed file stays as it was.
make_dictionary "$scratch/update.dll" "Zorvik Own Term,https://www.zorvik.example/own,astro"
chmod 644 "$scratch/update.dll"
installed_before=$(sha256sum <"$app/astrology.dll")
[[ $(as_user merge "$scratch/update.dll") == "added 1" ]] || fail "the update was not merged"
[[ -f $copy ]] || fail "the update made no copy"
[[ $(stat -c %U "$copy") == nobody ]] || fail "the copy is not the user's own"
[[ $(sha256sum <"$app/astrology.dll") == "$installed_before" ]] || fail "the installed dictionary was written"
[[ $(as_user lookup "Zorvik Own Term") == https://www.zorvik.example/own ]] || fail "the copy lacks the update"

# A package upgrade with new rows: the next start takes them, and the user's row stays.
upgrade "Upgrade Term One,https://www.zorvik.example/one,astro" \
    "Upgrade Term Two,https://www.zorvik.example/two,astro"
copy_before=$(sha256sum <"$copy")
as_user merge "$scratch/update.dll" --dry-run >/dev/null
[[ $(sha256sum <"$copy") == "$copy_before" ]] || fail "a dry run took the upgrade's rows"
[[ $(as_user lookup "Upgrade Term One") == https://www.zorvik.example/one ]] ||
    fail "the upgrade's rows did not reach the copy"
[[ $(as_user lookup "Zorvik Own Term") == https://www.zorvik.example/own ]] || fail "the user's row was lost"
[[ $(as_user search --json "Upgrade Term" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["keys"]))') == 2 ]] ||
    fail "the copy does not list both upgraded rows"
copy_after=$(sha256sum <"$copy")
as_user lookup Aries >/dev/null
[[ $(sha256sum <"$copy") == "$copy_after" ]] || fail "an upgrade already taken was taken again"

# An upgrade with a row that is not a dictionary row is taken whole or not at all: not at all.
upgrade "Upgrade Term Three,https://www.zorvik.example/three,astro" \
    "Odd Term,https://www.zorvik.example/odd,Astro"
status=0
as_user lookup "Upgrade Term Three" >/dev/null 2>"$scratch/err" || status=$?
[[ $status == 1 ]] || fail "a broken upgrade's row was found (status $status)"
grep -q "astro" "$scratch/err" || { cat "$scratch/err"; fail "the failed upgrade was not reported"; }
[[ $(sha256sum <"$copy") == "$copy_after" ]] || fail "a broken upgrade changed the copy"

# The next package mends it, and its rows arrive.
upgrade "Upgrade Term Three,https://www.zorvik.example/three,astro"
[[ $(as_user lookup "Upgrade Term Three") == https://www.zorvik.example/three ]] ||
    fail "the mended upgrade's rows did not reach the copy"
[[ $(as_user lookup "Zorvik Own Term") == https://www.zorvik.example/own ]] || fail "the user's row was lost"
echo "upgrades reach the user's copy"
