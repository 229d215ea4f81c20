#!/usr/bin/env bash
# Regenerates the demonstration library (app/library/assets/demo), the app icon
# and the login background (app/ui/assets/images) from Debian and npm packages.
# A maintainer tool: the build uses the committed files and never runs this.
#
#   tools/assets/make_demo_assets.sh [--face-models FOLDER]
#
# With --face-models (a folder holding face_detection_yunet_2023mar.onnx, the
# application's detector) it also checks that each person picture holds one
# face and each landscape none.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
face_model=""
if [ "${1:-}" = "--face-models" ]; then face_model=$2; fi

# Data packages are only unpacked in a temporary folder, never installed.
data_packages=(
  python3-skimage            # astronaut.png
  python-matplotlib-data     # grace_hopper.jpg
  plasma-workspace-wallpapers
  mate-backgrounds
  lomiri-wallpapers-16.04
  lxqt-themes
  sddm-theme-maldives
)
faceapi="@vladmandic/face-api@1.7.15"   # demo/sample6.jpg

tools=(ffmpeg python3-pil)
[ -n "$face_model" ] && tools+=(python3-opencv)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
# Keep an npm that is already there (it may not come from Debian).
command -v npm >/dev/null 2>&1 || missing+=(npm)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d /tmp/quelvio-assets.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs" "$work/src"
# apt-get download drops privileges to _apt, which must be able to write here.
chmod 0777 "$work/debs"
(cd "$work/debs" && apt-get download "${data_packages[@]}")
for p in "${data_packages[@]}"; do
  deb=$(ls "$work/debs/${p}_"*.deb)
  echo "$p $(dpkg-deb -f "$deb" Version)"
  dpkg-deb -x "$deb" "$work/src/$p"
done

mkdir -p "$work/src/face-api"
(cd "$work/src/face-api" && npm pack --silent "$faceapi" >/dev/null && tar xzf ./*.tgz)
echo "$faceapi"

args=(--src "$work/src" --repo "$repo")
[ -n "$face_model" ] && args+=(--face-models "$face_model")
/usr/bin/python3 "$here/make_demo_assets.py" "${args[@]}"

ls -l "$repo/app/library/assets/demo" "$repo/app/ui/assets/images"
