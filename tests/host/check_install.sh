#!/usr/bin/env bash
# "cmake --install" lays out a program that starts from its command, with the bundled files
# beside the library and a desktop entry that claims the "pelarvinde:" links.
set -u
build="$1"
fail() { echo "FAIL: $*"; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "the install failed"
app="$prefix/lib/pelarvinde"
for f in Pelarvinde libApp.so libAppMedia.so assets/shell/atmosphere.jpg assets/globe/earth-day.jpg \
         assets/brand/official-wordmark.png assets/brand/official-icon.png \
         assets/print/night_ledger/IBMPlexSans-Regular.ttf assets/print/reef_folio/Fraunces-SemiBold.ttf \
         assets/print/reef_folio/cover-hero.jpg assets/print/night_ledger/page-wash.jpg \
         assets/spotlight/globe.jpg assets/spotlight/carry.jpg; do
  [ -s "$app/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/pelarvinde" ] || fail "no command bin/pelarvinde"
[ "$(readlink -f "$prefix/bin/pelarvinde")" = "$(readlink -f "$app/Pelarvinde")" ] || fail "bin/pelarvinde points elsewhere"
[ -s "$prefix/share/icons/hicolor/512x512/apps/pelarvinde.png" ] || fail "no icon"
[ -s "$prefix/share/icons/hicolor/scalable/apps/pelarvinde.svg" ] || fail "no scalable icon"

entry="$prefix/share/applications/pelarvinde.desktop"
[ -s "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'MimeType=x-scheme-handler/pelarvinde;' "$entry" || fail "the entry does not claim pelarvinde: links"
grep -qx "Exec=\"$prefix/bin/pelarvinde\" %u" "$entry" || fail "the entry does not start the installed command with the link"
grep -qx 'Icon=pelarvinde' "$entry" || fail "the entry names another icon"
[ -s "$prefix/share/applications/mimeinfo.cache" ] &&
  { grep -q 'x-scheme-handler/pelarvinde=pelarvinde.desktop' "$prefix/share/applications/mimeinfo.cache" ||
    fail "the desktop database does not map pelarvinde: links to the entry"; }
echo "install checks passed"
