#!/usr/bin/env bash
# Makes the Debian package from a build folder and checks what it holds: lintian finds no error
# or warning, the files and where they go, the control fields, the desktop entry and AppStream
# metadata (with their validators), the man pages (rendered without warnings, naming every option
# of --help), the icons, and that the packaged programs run.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION APPSTREAM_ID
set -euo pipefail
build=$1 source=$2 version=$3 appstream_id=$4

if ! command -v cpack >/dev/null; then
  echo "cpack is missing (scripts/bootstrap.sh installs cmake): the package test is skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The guard that keeps an update host out of any package.
check_guard() {
  local host=$1 app=$2
  cmake -D "CW_UPDATE_CHECK_HOST=$host" -D "CW_BUILD_APP=$app" \
    -D "IN=$source/resources/package_checks.cmake.in" -D "OUT=$work/checks.cmake" \
    -P "$source/tests/package/run_package_checks.cmake" >"$work/guard.log" 2>&1
}
check_guard "" ON || fail "the package checks refuse a build without an update host: $(cat "$work/guard.log")"
if check_guard "updates.example" ON; then fail "a build with an update host could be packaged"; fi
grep -q "names an update host" "$work/guard.log" || fail "no reason given: $(cat "$work/guard.log")"
if check_guard "" OFF; then fail "a build without the window could be packaged"; fi

if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}

# Debian's own package checker, with every error and warning a failure (its infos are advice).
if command -v lintian >/dev/null; then
  if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian"
  fi
else
  fail "lintian is missing (scripts/bootstrap.sh installs it)"
fi

# Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = cartwhittler ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "version: $(dpkg-deb -f "$deb" Version)"
# A maintainer with a name and an address; a description whose lines fit 80 columns.
[[ $(dpkg-deb -f "$deb" Maintainer) =~ ^[A-Z][^\<]+\ \<[^@\>]+@[^@\>]+\.[a-z]+\>$ ]] ||
  fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
dpkg-deb -f "$deb" Description | awk 'length > 79 { print "FAIL: a description line is longer than 79 columns: " $0; bad = 1 } END { exit bad }' ||
  failures=$((failures + 1))
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libqt6core6 libarchive13 zlib1g libqt6svg6 libutf8proc2 \
  libssl3 libb2-1; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib (dpkg-shlibdeps): $depends"
done

# The files and where they go; nothing else.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
expected=(
  /usr/bin/cartwhittler
  /usr/bin/cartwhittler-cli
  /usr/share/applications/cartwhittler.desktop
  "/usr/share/metainfo/$appstream_id.metainfo.xml"
  /usr/share/icons/hicolor/scalable/apps/cartwhittler.svg
  /usr/share/icons/hicolor/48x48/apps/cartwhittler.png
  /usr/share/icons/hicolor/256x256/apps/cartwhittler.png
  /usr/share/man/man1/cartwhittler.1.gz
  /usr/share/man/man1/cartwhittler-cli.1.gz
  /usr/share/bash-completion/completions/cartwhittler
  /usr/share/bash-completion/completions/cartwhittler-cli
  /usr/share/doc/cartwhittler/copyright
  /usr/share/doc/cartwhittler/changelog.Debian.gz
  /usr/share/lintian/overrides/cartwhittler
)
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/files"; then fail "the package holds other files than expected"; fi

dpkg-deb -x "$deb" "$work/root"
root=$work/root
desktop-file-validate "$root/usr/share/applications/cartwhittler.desktop" ||
  fail "desktop-file-validate"
for key in Name Comment; do
  grep -q "^$key\[de\]=." "$root/usr/share/applications/cartwhittler.desktop" ||
    fail "the desktop entry has no $key[de]"
done

# The changelog names this version.
zcat "$root/usr/share/doc/cartwhittler/changelog.Debian.gz" | head -n 1 |
  grep -qF "cartwhittler ($version-1) " || fail "changelog.Debian.gz does not start with $version-1"

# AppStream: valid, with this release, the licence, the developer and the Verify and Restore
# features; with a home page, also its address and the README's screenshots under it.
metainfo="$root/usr/share/metainfo/$appstream_id.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
for pattern in "<release version=\"$version\"" "<project_license>[^<]" "<developer_name>[^<]" \
               "<li>Verify: " "<li>Restore: "; do
  grep -q "$pattern" "$metainfo" || fail "the AppStream metadata lacks $pattern"
done
mkdir -p "$work/web"
web_metainfo="$work/web/$appstream_id.metainfo.xml"
cmake -D "TEMPLATE=$source/resources/cartwhittler.metainfo.xml.in" -D "OUT=$web_metainfo" \
  -D "CW_APPSTREAM_ID=$appstream_id" -D "PROJECT_VERSION=$version" -D CW_RELEASE_DATE=2026-12-15 \
  -D CW_PROJECT_LICENSE=LicenseRef-proprietary -D CW_HOME_PAGE_ADDRESS=https://example.org/cw/ \
  -P "$source/tests/package/render_metainfo.cmake" || fail "render_metainfo.cmake"
appstreamcli validate --no-net --pedantic "$web_metainfo" || fail "appstreamcli validate (home page)"
for pattern in '<url type="homepage">https://example.org/cw/</url>' \
               '<image>https://example.org/cw/docs/screenshot.png</image>' \
               '<image>https://example.org/cw/docs/screenshot-dark.png</image>'; do
  grep -qF "$pattern" "$web_metainfo" || fail "with a home page, the AppStream metadata lacks $pattern"
done
for shot in screenshot.png screenshot-dark.png; do
  [ -f "$source/docs/$shot" ] || fail "docs/$shot, which the AppStream metadata names, is missing"
done
grep -q "<url\|<screenshot" "$metainfo" && [ -z "$(dpkg-deb -f "$deb" Homepage)" ] &&
  fail "the AppStream metadata names web addresses in a build without a home page"

# PNG icons of the size their folder names (width and height are bytes 16-23 of a PNG).
for size in 48 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/cartwhittler.png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w $h" = "$size $size" ] || fail "$png is ${w}x$h"
done

# The packaged programs run and tell the version.
cli="$root/usr/bin/cartwhittler-cli"
[ "$("$cli" --version)" = "cartwhittler-cli $version" ] || fail "cartwhittler-cli --version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/cartwhittler" 2>"$work/app.err" &&
  fail "the window program started without a display"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/cartwhittler" --version)" = \
  "cartwhittler $version" ] || fail "cartwhittler --version without a display"
grep -q "cartwhittler-cli --help" "$work/app.err" || fail "the window program without a display"

# Man pages: rendered without a warning, and naming every command and option of --help.
for page in cartwhittler cartwhittler-cli; do
  gz="$root/usr/share/man/man1/$page.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$gz" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  zcat "$gz" | head -n 1 | grep -qF "\"Cartwhittler $version\"" ||
    fail "$page.1 does not name version $version"
done
# The window's page tells about Verify, Restore, DAT files and the keyboard shortcuts (the
# window's test checks that each shortcut has its entry).
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/cartwhittler.1.gz" 2>/dev/null \
  >"$work/app-man.txt"
for heading in '^   Verify and Restore$' '^       Verify ' '^       Restore$' '^   DAT files$' \
               '^KEYBOARD SHORTCUTS$'; do
  grep -q "$heading" "$work/app-man.txt" || fail "cartwhittler.1 has no $heading"
done
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/cartwhittler-cli.1.gz" 2>/dev/null |
  sed 's/‐/-/g' >"$work/cli-man.txt"
# Each option and command has an entry of its own in its section.
sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/cli-man.txt" | grep -oE '^ {7}--[a-z0-9-]+' | tr -d ' ' \
  >"$work/man-options"
sed -n '/^COMMANDS/,/^[A-Z]/p' "$work/cli-man.txt" | grep -oE '^ {7}[a-z]+' | tr -d ' ' \
  >"$work/man-commands"
help=$("$cli" --help)
for option in $(grep -oE -- '--[a-z0-9][a-z0-9-]*' <<<"$help" | sort -u); do
  grep -qx -- "$option" "$work/man-options" || fail "cartwhittler-cli.1 has no entry for $option"
done
for command in $(sed -n 's/^  cartwhittler-cli \([a-z]\+\).*/\1/p' <<<"$help"); do
  grep -qx "$command" "$work/man-commands" || fail "cartwhittler-cli.1 has no entry for $command"
done

[ $failures -eq 0 ] || exit 1
echo "$(basename "$deb"): $(wc -l <"$work/files") files, Depends: $depends"
