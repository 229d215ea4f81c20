#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quelvio needs; with --benchmarks
# also what the benchmarks need (README, "Benchmarks"). Safe to run again: apt-get skips what is
# already installed.
set -euo pipefail

packages=(
  # toolchain (clang brings the C++ library headers it compiles against)
  clang cmake ninja-build ccache mold pkg-config git
  # Qt 6 Quick with the Material style
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qtqml
  qml6-module-qtquick-shapes
  # what Qt's own file dialog loads on a desktop without one (it crashes without it)
  qml6-module-qt-labs-folderlistmodel
  fonts-material-design-icons-iconfont fonts-dejavu-core
  # Chinese, Japanese and Korean names and texts
  fonts-noto-cjk
  # asynchronous code, pod data layer
  qcoro-qt6-dev libssl-dev libargon2-dev libserd-dev nlohmann-json3-dev
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus dbus-x11
  # media
  # (WebP through Qt's plugin above; HEIC and HEIF through libheif, in tools/quelvio-heif)
  libexiv2-dev libmpv-dev libheif-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-dnn-dev libopencv-objdetect-dev
  # tests under X (xvfb-run needs xauth); curl for the pod server's start-up script
  xvfb xauth curl
  # sanitizer and libFuzzer runtimes for clang, and the symbolizer for their reports (tools/sanitize.sh)
  libclang-rt-14-dev llvm
)
if [ "${1:-}" = "--benchmarks" ]; then
  # Google Benchmark, and the baseline the thumbnail benchmark measures itself against (vipsthumbnail).
  packages+=(libbenchmark-dev libvips-tools)
fi
# The pod server runs on Node.js; keep a Node that is already installed.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# The pod server that the tests start: Community Solid Server from npm, pinned by its lock file and
# installed outside the repository (tools/pod-server/install.sh; nothing to do when up to date).
"$(dirname "$0")/pod-server/install.sh" >/dev/null
