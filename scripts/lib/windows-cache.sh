# shellcheck shell=bash
# A library, not a command: sourced by scripts/windows-qt and
# scripts/windows-fbclient. The cache of
# what they build from Debian's own sources, outside the checkout.
#
#   cache_lookup NAME STAMP  sets $prefix to the cache's NAME-<hash of STAMP>
#                            and takes that build's lock for as long as the
#                            script runs; true when a finished build with
#                            this stamp is there (its .stamp file holds STAMP)
#   cache_stamp FOLDER       marks FOLDER as the finished build of that stamp
#   debian_source PACKAGE VERSION
#                            prints the folder of that source package,
#                            unpacked with Debian's patches applied (fetched
#                            once into the cache)
#
# The sources come through a private apt state in the cache (/etc/apt stays
# as it is), made from the machine's own apt sources: every entry of this
# release (one-line in sources.list, or deb822 in sources.list.d/*.sources)
# as a deb-src entry of the same address, so a machine that uses a mirror of
# its own fetches from it. Its lists are fetched again when those entries
# change.
#
# TOLM_WIN_CACHE sets the cache folder (default /var/cache/tolm-export).
cache=${TOLM_WIN_CACHE:-/var/cache/tolm-export}
mkdir -p "$cache"

cache_lookup() {
  stamp_text=$2
  prefix="$cache/$1-$(printf '%s' "$stamp_text" | md5sum | cut -c1-12)"
  # One build at a time; one that waited finds the other's result.
  exec 9>"$prefix.lock"
  flock 9
  [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$stamp_text" ]
}

cache_stamp() {
  printf '%s' "$stamp_text" > "$1/.stamp"
}

# The deb-src lines of the machine's sources for this release.
apt_source_lines() {
  local list parts codename
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  {
    [ -f "$list" ] && awk '{ print "#file" } { print }' "$list"
    for f in "$parts"*.list; do [ -f "$f" ] && awk '{ print "#file" } { print }' "$f"; done
    for f in "$parts"*.sources; do [ -f "$f" ] && awk 'BEGIN { print "#deb822" } { print } END { print "" }' "$f"; done
  } | awk -v codename="$codename" '
    function ours(suite) { return codename != "" && (suite == codename || index(suite, codename "-") == 1) }
    function emit(options, uri, suite, components) {
      if (!ours(suite)) return
      line = "deb-src " (options != "" ? "[" options "] " : "") uri " " suite " " components
      if (!(line in seen)) { seen[line] = 1; print line }
    }
    function paragraph(   u, s, nu, ns, i, j, uris, suites, options) {
      if (enabled != "no" && types ~ /(^| )deb(-src)?( |$)/) {
        options = signedby != "" ? "signed-by=" signedby : ""
        nu = split(uri, uris, " "); ns = split(suite, suites, " ")
        for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) emit(options, uris[i], suites[j], comps)
      }
      types = uri = suite = comps = signedby = enabled = ""
    }
    /^#deb822$/ { deb822 = 1; next }
    /^#file$/ { deb822 = 0; next }
    deb822 && /^[ \t]*$/ { paragraph(); next }
    deb822 && /^#/ { next }
    deb822 && /^[^ \t]/ {
      field = tolower($1); sub(/:$/, "", field)
      value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uri = value
      else if (field == "suites") suite = value
      else if (field == "components") comps = value
      else if (field == "enabled") enabled = tolower(value)
      # A key written into the entry itself is left to the keys apt trusts.
      else if (field == "signed-by" && value !~ /^$/ && value !~ /^-----/) signedby = value
      next
    }
    deb822 { next }
    /^[ \t]*deb(-src)?[ \t]/ {
      sub(/#.*/, ""); options = ""
      if (match($0, /\[[^]]*\]/)) { options = substr($0, RSTART + 1, RLENGTH - 2); $0 = substr($0, 1, RSTART - 1) substr($0, RSTART + RLENGTH) }
      $1 = $1; comps = ""
      for (i = 4; i <= NF; i++) comps = comps (i > 4 ? " " : "") $i
      gsub(/^[ \t]+|[ \t]+$/, "", options)
      emit(options, $2, $3, comps)
    }'
}

debian_source() {
  local package=$1 version=$2 apt_dir="$cache/apt" folder="$cache/src/$1-$2" lines
  if [ ! -d "$folder" ]; then
    (
      # One fetch at a time: the private lists are shared.
      exec 8>"$cache/apt.lock"
      flock 8
      [ -d "$folder" ] && exit 0
      lines=$(apt_source_lines)
      if [ -z "$lines" ]; then
        echo "no Debian source for this release among the machine's apt sources" >&2
        exit 1
      fi
      mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
      local apt_opts=(-o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
                      -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
                      -o APT::Get::List-Cleanup=0)
      if [ "$(cat "$apt_dir/sources.list" 2>/dev/null)" != "$lines" ]; then
        printf '%s\n' "$lines" > "$apt_dir/sources.list"
        apt-get "${apt_opts[@]}" update -q >&2
      fi
      rm -rf "$folder.tmp"; mkdir -p "$folder.tmp"
      # apt-get source unpacks the source with Debian's patches applied.
      if ! (cd "$folder.tmp" && apt-get "${apt_opts[@]}" source -q "$package=$version" >&2); then
        # The lists may be older than the installed packages.
        apt-get "${apt_opts[@]}" update -q >&2
        rm -rf "$folder.tmp"; mkdir -p "$folder.tmp"
        (cd "$folder.tmp" && apt-get "${apt_opts[@]}" source -q "$package=$version" >&2)
      fi
      mv "$folder.tmp" "$folder"
    ) || return 1
  fi
  find "$folder" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n 1
}
