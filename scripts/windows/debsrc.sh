# shellcheck shell=bash
# Shell library (source it): fetches Debian source packages through a private apt configuration
# made from the machine's own apt sources, turned into deb-src ones. The system's apt
# configuration, lists and cache are never touched; the only downloads are apt's own.
#
#   debsrc_init WORKDIR       prepares WORKDIR/apt and runs a private `apt-get update`
#   debsrc_fetch PKG DESTDIR  unpacks Debian's source of PKG (patches applied) below DESTDIR
#                             and prints the unpacked folder; quick when it is already there
#   debsrc_install_packages PKG...  installs the Debian packages of the list that are missing

debsrc_root=""

debsrc_install_packages() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

debsrc_apt() {
  debsrc_apt_tool apt-get "$@"
}

debsrc_apt_tool() {
  # As root apt would hand downloads to its _apt user, which may not write into the work
  # folder; it falls back to root anyway, so say so and spare the warning.
  local tool="$1" sandbox=()
  shift
  [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
  "$tool" -q "${sandbox[@]}" \
    -o Dir::Etc::SourceList="$debsrc_root/sources.list" \
    -o Dir::Etc::SourceParts="$debsrc_root/sources.list.d" \
    -o Dir::State::Lists="$debsrc_root/lists" \
    -o Dir::Cache="$debsrc_root/cache" \
    "$@"
}

# One-line entries: "deb [opts] uri suite comps" becomes "deb-src ...". Existing deb-src lines
# are dropped so that they are not listed twice.
debsrc_convert_list() {
  sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$1"
}

# deb822 stanzas: any "Types:" that names deb becomes "Types: deb-src"; stanzas that were
# deb-src only stay as they are. Comment lines go, as continuation-free comments are allowed
# anywhere but are of no use here.
debsrc_convert_sources() {
  sed -E -e '/^[[:space:]]*#/d' \
    -e '/^Types:/{/(^|[[:space:]:])deb([[:space:]]|$)/s/^Types:.*/Types: deb-src/}' "$1"
}

debsrc_init() {
  debsrc_root="$1/apt"
  mkdir -p "$debsrc_root/sources.list.d" "$debsrc_root/lists/partial" \
    "$debsrc_root/cache/archives/partial"
  local stamp="$debsrc_root/updated" f
  : >"$debsrc_root/sources.list.new"
  rm -f "$debsrc_root/sources.list.d/"*.new
  if [ -f /etc/apt/sources.list ]; then
    debsrc_convert_list /etc/apt/sources.list >>"$debsrc_root/sources.list.new"
  fi
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && debsrc_convert_list "$f" >>"$debsrc_root/sources.list.new"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && debsrc_convert_sources "$f" >"$debsrc_root/sources.list.d/$(basename "$f").new"
  done
  # Replace the previous configuration only when it changed, so a rerun keeps its lists.
  local changed=0 new
  for new in "$debsrc_root/sources.list.new" "$debsrc_root/sources.list.d/"*.new; do
    [ -f "$new" ] || continue
    if ! cmp -s "$new" "${new%.new}"; then changed=1; mv "$new" "${new%.new}"; else rm "$new"; fi
  done
  for f in "$debsrc_root/sources.list.d/"*.sources; do
    [ -f "$f" ] && [ ! -f "/etc/apt/sources.list.d/$(basename "$f")" ] && { rm "$f"; changed=1; }
  done
  if ! grep -qs . "$debsrc_root/sources.list" &&
     ! grep -qs '^Types:' "$debsrc_root/sources.list.d/"*.sources; then
    echo "debsrc: the machine has no apt sources to turn into deb-src ones" >&2
    return 1
  fi
  # Lists younger than a day are reused; a changed configuration always updates.
  if [ "$changed" = 1 ] || [ -z "$(find "$stamp" -mmin -1440 2>/dev/null)" ]; then
    echo "debsrc: updating the private deb-src lists in $debsrc_root"
    debsrc_apt update >"$debsrc_root/update.log" 2>&1 || {
      cat "$debsrc_root/update.log" >&2
      return 1
    }
    touch "$stamp"
  fi
}

debsrc_fetch() {
  local pkg="$1" dest="$2" dir
  mkdir -p "$dest/$pkg"
  if [ -f "$dest/$pkg/.done" ] && [ -d "$(cat "$dest/$pkg/.done")" ]; then
    cat "$dest/$pkg/.done"
    return 0
  fi
  rm -rf "${dest:?}/$pkg"
  mkdir -p "$dest/$pkg"
  # A mirror may lag behind its index (a security update listed but not yet there): then each
  # other version the lists name is tried, newest first.
  if ! (cd "$dest/$pkg" && debsrc_apt source "$pkg" >source.log 2>&1); then
    local version fetched=0
    for version in $(debsrc_apt_tool apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' |
                     sort -V -r -u); do
      rm -rf "${dest:?}/$pkg"
      mkdir -p "$dest/$pkg"
      if (cd "$dest/$pkg" && debsrc_apt source "$pkg=$version" >source.log 2>&1); then
        fetched=1
        break
      fi
    done
    if [ "$fetched" = 0 ]; then
      cat "$dest/$pkg/source.log" >&2
      return 1
    fi
  fi
  dir="$(find "$dest/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n1)"
  [ -n "$dir" ] || { echo "debsrc: apt-get source $pkg unpacked nothing" >&2; return 1; }
  echo "$dir" >"$dest/$pkg/.done"
  echo "$dir"
}
