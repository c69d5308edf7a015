#!/usr/bin/env bash
# Installs the build into an empty prefix and checks the tree as a desktop and
# a user meet it: every file in its place, the desktop entry, the AppStream
# metadata, the file types and the manual pages valid, the command-line tool
# finding the installed script.ini, and the editor starting and opening a file.
#
# check_install.sh CMAKE BUILD_DIR SOURCE_DIR editor|no-editor
set -euo pipefail
cmake_cmd=$1 build=$2 source=$3 editor=$4
app_id=org.chanforge.ChanForge

work=$(mktemp -d)
editor_pid=
cleanup() {
    if [ -n "$editor_pid" ]; then
        kill "$editor_pid" 2>/dev/null || true
        wait "$editor_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
"$cmake_cmd" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install"; }

# The user's own folders are empty, so only the installed files can serve.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

expected=(bin/chanforge-cli bin/chanforge-stbsim share/chanforge/script.ini
          share/chanforge/chanforge.h share/man/man1/chanforge-cli.1
          share/man/man1/chanforge-stbsim.1 share/doc/chanforge/examples/europe.txt)
if [ "$editor" = editor ]; then
    expected+=(bin/chanforge share/applications/$app_id.desktop
               share/icons/hicolor/scalable/apps/$app_id.svg share/mime/packages/chanforge.xml
               share/metainfo/$app_id.metainfo.xml share/man/man1/chanforge.1)
fi
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in "$prefix"/bin/*; do
    [ -x "$f" ] || fail "$f is not executable"
done

# Manual pages: formatted without a single warning.
for page in "$prefix"/share/man/man1/*.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The command-line tool reads the installed script.ini: the record layouts of
# the bundled template, and a channel list converted with them.
"$prefix/bin/chanforge-cli" schema >"$work/schema.txt" 2>"$work/schema.err" ||
    fail "chanforge-cli schema: $(cat "$work/schema.err")"
for kind in tp_node sat_node prog_node def_prog_node; do
    grep -q "$kind" "$work/schema.txt" || fail "chanforge-cli schema shows no $kind"
done
# Its manual page names every command the program offers, each as an entry.
"$prefix/bin/chanforge-cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z-]*\) .*/\1/p' \
    >"$work/commands.txt"
[ -s "$work/commands.txt" ] || fail "chanforge-cli --help lists no commands"
groff -man -Tascii -P-cbou "$prefix/share/man/man1/chanforge-cli.1" >"$work/cli-man.txt" 2>&1
while read -r command; do
    grep -qE "^ {7}$command( |$)" "$work/cli-man.txt" ||
        fail "the manual page of chanforge-cli lacks the command $command"
done <"$work/commands.txt"
sample=$work/europe.udf
"$prefix/bin/chanforge-cli" convert "$prefix/share/doc/chanforge/examples/europe.txt" "$sample" \
    2>"$work/convert.err" || fail "chanforge-cli convert: $(cat "$work/convert.err")"
"$prefix/bin/chanforge-cli" info "$sample" >"$work/info.txt" || fail "chanforge-cli info"
[ ! -e "$prefix/bin/script.ini" ] && [ ! -e "$XDG_CONFIG_HOME/ChanForge/script.ini" ] ||
    fail "a script.ini was written outside share/chanforge"
# A template compiled by the installed tool goes to the user's folder, never
# among the installed programs (the check runs as root in CI).
(cd "$work" && "$prefix/bin/chanforge-cli" compile-template "$prefix/share/chanforge/chanforge.h" \
    2>"$work/compile.err") || fail "chanforge-cli compile-template: $(cat "$work/compile.err")"
[ -f "$XDG_CONFIG_HOME/ChanForge/script.ini" ] && [ ! -e "$prefix/bin/script.ini" ] ||
    fail "compile-template did not store script.ini in the user's config folder"
rm "$XDG_CONFIG_HOME/ChanForge/script.ini"  # the editor below must find the installed one

[ "$editor" = editor ] || { echo "PASS (no editor in this build)"; exit 0; }

# The desktop entry and the AppStream metadata, each alone and as one tree.
desktop-file-validate "$prefix/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" || fail "icon is not XML"
grep -qx "Icon=$app_id" "$prefix/share/applications/$app_id.desktop" || fail "Icon= is not $app_id"
grep -qx "Exec=chanforge %f" "$prefix/share/applications/$app_id.desktop" ||
    fail "Exec= does not pass the file to the editor"

# The file types: a MIME database built from the installed package alone maps
# each of the five name patterns, and declares every type the entry opens.
xmllint --noout "$prefix/share/mime/packages/chanforge.xml" || fail "chanforge.xml is not XML"
mime=$work/mime
mkdir -p "$mime/packages"
cp "$prefix/share/mime/packages/chanforge.xml" "$mime/packages/"
update-mime-database "$mime" >"$work/mime.log" 2>&1 ||
    fail "update-mime-database: $(cat "$work/mime.log")"
for glob in udf ddf ddd abs sdx; do
    grep -q ":\*\.$glob$" "$mime/globs2" || fail "no file type for *.$glob"
done
opened=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/$app_id.desktop" | tr ';' '\n' |
         sed '/^$/d' | sort)
declared=$(sort "$mime/types")
[ "$opened" = "$declared" ] || fail "MimeType= ($opened) differs from the package ($declared)"

# The editor starts from the prefix on the installed template and opens the
# sample: a file it opened is written into the profile's recent files, and
# only after the template was loaded without a question.
QT_QPA_PLATFORM=offscreen "$prefix/bin/chanforge" "$sample" >"$work/editor.log" 2>&1 &
editor_pid=$!
profile=$XDG_CONFIG_HOME/ChanForge/ChanForge.conf
for _ in $(seq 1 120); do
    grep -qxF "File1=$sample" "$profile" 2>/dev/null && break
    kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended: $(cat "$work/editor.log")"
    sleep 0.5
done
grep -qxF "File1=$sample" "$profile" 2>/dev/null ||
    fail "the editor did not open $sample within 60 s: $(cat "$work/editor.log")"
kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended after opening the sample"
echo "PASS"
