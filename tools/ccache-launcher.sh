#!/bin/sh
# The compiler launcher of the build (cmake/QuelvioBuild.cmake): ccache, set up to hit across
# clones in different folders, precompiled headers included.
# - ccache makes the absolute paths below the source root relative, but not those that follow
#   -Xclang, which is how CMake names the precompiled header: those below the build folder are made
#   relative here.
# - A precompiled header holds the absolute paths it was made from, and clang refuses it once they
#   are gone, so it is always made here and never cached. Its users are cached against its .sum
#   (pch_external_checksum): a checksum of the command (without the clone's folder) and of the
#   files it was made from, which is the same in every clone.
here=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1
# Precompiled headers are cacheable only when ccache ignores the defines they hide, __DATE__ and
# __TIME__, and the times of header files made during the build.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

count=$#
emit= output= depfile= next=
while [ "$count" -gt 0 ]; do
  arg=$1
  shift
  count=$((count - 1))
  case $arg in "$here"/*) arg=${arg#"$here"/} ;; esac
  case $next in output) output=$arg ;; depfile) depfile=$arg ;; esac
  next=
  case $arg in -emit-pch) emit=1 ;; -o) next=output ;; -MF) next=depfile ;; esac
  set -- "$@" "$arg"
done

if [ -z "$emit" ]; then
  exec ccache "$@"
fi
"$@" || exit
{
  printf '%s\n' "$@" | sed "s|$root|@|g"
  sed -e 's/\\$//' -e 's/^[^:]*://' "$depfile" | tr ' ' '\n' | grep -v '^$' | xargs cat
} | sha256sum >"$output.sum"
